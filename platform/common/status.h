#pragma once
// Success or a failure the user can cause, carried as a value up to the
// program's main routine, which prints the one error line.

#include <optional>
#include <string>
#include <utility>

namespace beacons {

class Status {
  public:
    static Status success() { return Status{}; }
    static Status failure(std::string message) { return Status{std::move(message)}; }

    bool ok() const { return !message_.has_value(); }
    explicit operator bool() const { return ok(); }
    // The error line, without a line end; empty for a success.
    const std::string& message() const {
        static const std::string none;
        return message_ ? *message_ : none;
    }

  private:
    Status() = default;
    explicit Status(std::string message) : message_(std::move(message)) {}
    std::optional<std::string> message_;
};

// A value or the failure that prevented it.
template <typename T>
class Result {
  public:
    Result(T value) : value_(std::move(value)), status_(Status::success()) {}
    Result(Status failure) : status_(std::move(failure)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    T& value() { return *value_; }
    const T& value() const { return *value_; }
    T& operator*() { return *value_; }
    T* operator->() { return &*value_; }
    const Status& status() const { return status_; }
    const std::string& message() const { return status_.message(); }

  private:
    std::optional<T> value_;
    Status status_;
};

}  // namespace beacons
