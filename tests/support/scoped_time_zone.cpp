#include "support/scoped_time_zone.hpp"

#include <cstdlib>

namespace dedupe::test {

ScopedTimeZone::ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) {
        old_ = old;
    }
    set_environment_variable("TZ", zone);
}

ScopedTimeZone::~ScopedTimeZone() {
    if (old_) {
        set_environment_variable("TZ", old_->c_str());
    } else {
        remove_environment_variable("TZ");
    }
    reread_time_zone();
}

}  // namespace dedupe::test
