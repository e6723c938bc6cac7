#pragma once
// The one error type that every reader of packed data and text tables raises. Callers that only
// care whether a load worked catch DataError; tests and diagnostics can look at the kind.
#include <stdexcept>
#include <string>

namespace morvane::Framework {

class DataError : public std::runtime_error {
 public:
  enum class Kind {
    NullReference,       // nothing to read (no blob, no table loaded)
    IndexOutOfRange,     // a value or run of values that does not lie inside the data
    ArgumentOutOfRange,  // an index or length argument outside its string or buffer
    Overflow,            // a negative count, or a number too large for its type
    Argument,            // a duplicate key, an over-long string, a malformed argument
    Format,              // text that does not convert to the requested type
  };

  DataError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

  Kind kind() const noexcept { return kind_; }

 private:
  Kind kind_;
};

[[noreturn]] inline void ThrowData(DataError::Kind kind, const std::string& message) {
  throw DataError(kind, message);
}

}  // namespace morvane::Framework
