/*
 * Result<T> holds a value (variant index 0) or an Error (index 1). ok() and the bool conversion
 * tell which side is held, and value() or error() reads that side. Result<void> keeps only a
 * failure flag beside its Error.
 */
#pragma once
// Errors as values: a value or an error text. A small stand-in for std::expected, which g++ 12
// lacks.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tasklark::shell {

struct Error {
  std::string message;
};

// Builds an error for any Result: `return fail("window not found");`
inline Error fail(std::string message) { return Error{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}
  // Lets `return x;` build a Result from anything T can be built from. Error and Result itself are
  // excluded so that they reach their own constructors instead of being wrapped as a value.
  template <class U>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, Error> &&
           !std::is_same_v<std::decay_t<U>, Result>) Result(U&& value)
      : data_(std::in_place_index<0>, T(std::forward<U>(value))) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // std::get throws std::bad_variant_access when an error is held, so check ok() first.
  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // On a success this throws as well.
  const std::string& error() const { return std::get<1>(data_).message; }
  Error take_error() const { return std::get<1>(data_); }

 private:
  std::variant<T, Error> data_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  // Default-built: success, with an empty message.
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_.message; }
  Error take_error() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

}  // namespace tasklark::shell
