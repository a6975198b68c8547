// Keeping an environment variable as it was, for tests that change it.
#ifndef TABULON_TESTS_SUPPORT_KEPT_VARIABLE_HPP_
#define TABULON_TESTS_SUPPORT_KEPT_VARIABLE_HPP_

#include <cstdlib>
#include <optional>
#include <string>

namespace tabulon::testing {

// Puts the variable `name` back as it was when the object was made (set to
// the same value, or unset) when the object goes away.
class KeptVariable {
 public:
  explicit KeptVariable(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) value_ = v;
  }
  ~KeptVariable() {
    if (value_) {
      setenv(name_, value_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  KeptVariable(const KeptVariable&) = delete;
  KeptVariable& operator=(const KeptVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> value_;
};

}  // namespace tabulon::testing

#endif  // TABULON_TESTS_SUPPORT_KEPT_VARIABLE_HPP_
