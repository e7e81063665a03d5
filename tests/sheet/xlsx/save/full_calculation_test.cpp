/*
 * Compares the workbook part before and after it is made to ask for a full calculation on opening.
 * The texts are compared whole, so each case also shows that everything around calcPr is left as
 * it was. A part without a sheet list has no place for the element and is refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "sheet/xlsx/save/full_calculation.hpp"

namespace dedupe::xlsx {
namespace {

constexpr const char* OPEN =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
constexpr const char* STRICT_OPEN =
    "<workbook xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\">";
// The namespace is bound to a prefix, not set as the default; an element added without the prefix
// would be in no namespace.
constexpr const char* PREFIXED_OPEN =
    "<x:workbook xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";

// The name is printed when the case fails; before and after are complete workbook parts.
struct Case {
    const char* name;
    std::string before;
    std::string after;
};

TEST(FullCalculation, TheWorkbookAsksForARecalculationOnOpening) {
    const std::string sheets = "<sheets><sheet name=\"T\" sheetId=\"1\"/></sheets>";
    // An existing attribute is changed where it stands, with double quotes in place of single
    // ones, and a missing one goes last. "true" counts as on just like "1" and is not rewritten. A
    // new calcPr goes after definedNames, or after sheets if there are none, because the schema
    // fixes the order of these elements.
    const Case cases[] = {
        {"calcPr keeps its attributes", OPEN + sheets + "<calcPr calcId=\"191029\"/></workbook>",
         OPEN + sheets + "<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/></workbook>"},
        {"an explicit off is turned on",
         OPEN + sheets + "<calcPr fullCalcOnLoad='0' calcId=\"1\"></calcPr></workbook>",
         OPEN + sheets + "<calcPr fullCalcOnLoad=\"1\" calcId=\"1\"></calcPr></workbook>"},
        {"already on: unchanged", OPEN + sheets + "<calcPr fullCalcOnLoad=\"true\"/></workbook>",
         OPEN + sheets + "<calcPr fullCalcOnLoad=\"true\"/></workbook>"},
        {"added after definedNames, before what follows",
         OPEN + sheets + "<definedNames><definedName name=\"a\">T!A1</definedName>" +
             "</definedNames><pivotCaches/><extLst/></workbook>",
         OPEN + sheets + "<definedNames><definedName name=\"a\">T!A1</definedName>" +
             "</definedNames><calcPr fullCalcOnLoad=\"1\"/><pivotCaches/><extLst/></workbook>"},
        {"added after a self-closing sheets",
         OPEN + std::string("<sheets/><oleSize ref=\"A1\"/></workbook>"),
         OPEN + std::string(
                    "<sheets/><calcPr fullCalcOnLoad=\"1\"/><oleSize ref=\"A1\"/></workbook>")},
        {"Strict", STRICT_OPEN + sheets + "</workbook>",
         STRICT_OPEN + sheets + "<calcPr fullCalcOnLoad=\"1\"/></workbook>"},
        {"a prefixed part gets a prefixed element",
         PREFIXED_OPEN + std::string("<x:sheets><x:sheet name=\"T\"/></x:sheets></x:workbook>"),
         PREFIXED_OPEN + std::string("<x:sheets><x:sheet name=\"T\"/></x:sheets>"
                                     "<x:calcPr fullCalcOnLoad=\"1\"/></x:workbook>")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(with_full_calculation_on_load(c.before, "xl/workbook.xml"), c.after) << c.name;
    }
}

TEST(FullCalculation, AWorkbookPartWithoutSheetsIsRefused) {
    // The root element is right and closed, so it is the missing sheet list that causes the error.
    EXPECT_THROW(
        with_full_calculation_on_load(OPEN + std::string("</workbook>"), "xl/workbook.xml"),
        std::runtime_error);
}

}  // namespace
}  // namespace dedupe::xlsx
