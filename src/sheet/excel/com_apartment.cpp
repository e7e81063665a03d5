#include "sheet/excel/com_apartment.hpp"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>

#include "sheet/excel/com_failure.hpp"

namespace dedupe::excel {

namespace {

// How long a busy server's rejections are retried, and the pause between tries (in ms).
constexpr DWORD REJECTED_RETRY_LIMIT_MS = 60'000;
constexpr DWORD REJECTED_RETRY_DELAY_MS = 250;

// COM asks the caller's filter what to do when the server rejects a call: wait and retry
// while it is busy, for a while; tell COM to give up after that.
class RetryingMessageFilter final : public IMessageFilter {
  public:
    RetryingMessageFilter(std::function<bool()> interrupted, BusyNotice& notice)
        : interrupted_(std::move(interrupted)), notice_(notice) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IMessageFilter)) {
            *object = static_cast<IMessageFilter*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override {
        return SERVERCALL_ISHANDLED;
    }
    DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD elapsed_ms, DWORD rejection) override {
        const bool busy = rejection == SERVERCALL_RETRYLATER || rejection == SERVERCALL_REJECTED;
        if (!busy || elapsed_ms >= REJECTED_RETRY_LIMIT_MS || interrupted_()) {
            return static_cast<DWORD>(-1);
        }
        notice_.waited(std::chrono::milliseconds(elapsed_ms));
        return REJECTED_RETRY_DELAY_MS;
    }
    DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override {
        return PENDINGMSG_WAITDEFPROCESS;
    }

  private:
    std::function<bool()> interrupted_;
    BusyNotice& notice_;
    std::atomic<ULONG> references_{1};
};

}  // namespace

ComApartment::ComApartment(const std::function<bool()>& interrupted, BusyNotice& notice) {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (result == RPC_E_CHANGED_MODE) {
        // COM was set up otherwise on this thread: use it as it is, without a filter, which
        // only a single-threaded apartment can have.
        return;
    }
    if (FAILED(result)) {
        throw std::runtime_error(failure_message("Starting COM", system_text(result), result));
    }
    initialized_ = true;
    cancellable_ = SUCCEEDED(CoEnableCallCancellation(nullptr));
    filter_ = new RetryingMessageFilter(interrupted, notice);
    if (FAILED(CoRegisterMessageFilter(filter_, &previous_filter_))) {
        filter_->Release();
        filter_ = nullptr;
        previous_filter_ = nullptr;
    }
}

ComApartment::~ComApartment() {
    if (filter_ != nullptr) {
        IMessageFilter* ours = nullptr;
        CoRegisterMessageFilter(previous_filter_, &ours);
        if (ours != nullptr) {
            ours->Release();
        }
        if (previous_filter_ != nullptr) {
            previous_filter_->Release();
        }
        filter_->Release();
    }
    if (cancellable_) {
        CoDisableCallCancellation(nullptr);
    }
    if (initialized_) {
        CoUninitialize();
    }
}

}  // namespace dedupe::excel
