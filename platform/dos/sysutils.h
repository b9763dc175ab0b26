#pragma once
// The exception classes every layer shares. Failures are exceptions with an English message;
// the application's general error handler shows Message() in an error box.
#include <string>
#include <utility>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A DOS file service failed; ErrorCode is the DOS error code (2 file not found, 3 path not
// found, 5 access denied, 15 invalid drive, 80 file exists, ...).
class EInOutError : public Exception {
public:
    EInOutError(int errorCode, std::string message) : Exception(std::move(message)), ErrorCode(errorCode) {}
    int ErrorCode;
};

// An index outside a list ("List index out of bounds").
class EListError : public Exception {
public:
    using Exception::Exception;
};

// A text that is not a number where one was expected.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
