#include <cstdlib>
#include <ctime>

#include "support/scoped_time_zone.hpp"

namespace dedupe::test {

void set_environment_variable(const char* name, const char* value) {
    setenv(name, value, 1);
}

void remove_environment_variable(const char* name) {
    unsetenv(name);
}

void reread_time_zone() {
    tzset();
}

}  // namespace dedupe::test
