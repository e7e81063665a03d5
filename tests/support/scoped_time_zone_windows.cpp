#include <cstdlib>
#include <ctime>

#include "support/scoped_time_zone.hpp"

namespace dedupe::test {

void set_environment_variable(const char* name, const char* value) {
    _putenv_s(name, value);
}

void remove_environment_variable(const char* name) {
    _putenv_s(name, "");
}

void reread_time_zone() {
    _tzset();
}

}  // namespace dedupe::test
