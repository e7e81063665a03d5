#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include "xml/xml_failure.hpp"
#include "zip/zip_failure.hpp"

// The user's words for what the zip and XML layers throw: they name a fault without knowing that
// the archive is a workbook and the document one of its parts, and the engine says it as a
// workbook's.
namespace dedupe::xlsx {

std::string workbook_message(const ZipFailure& failure);
std::string workbook_message(const XmlFailure& failure);
// The words above for a failure of those layers; what() for any other exception.
std::string workbook_message(const std::exception& error);

// Runs step, through which the engine's callers reach it: a zip or XML failure leaves as a
// std::runtime_error in the user's words, every other exception as it was raised.
template <typename Step>
decltype(auto) in_workbook_words(Step&& step) {
    try {
        return step();
    } catch (const ZipFailure& failure) {
        throw std::runtime_error(workbook_message(failure));
    } catch (const XmlFailure& failure) {
        throw std::runtime_error(workbook_message(failure));
    }
}

}  // namespace dedupe::xlsx
