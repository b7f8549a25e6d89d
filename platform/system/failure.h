#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace quavermill {

// Why a file operation failed, as the system put it, and the path of the call that failed: what
// an error code alone cannot say. Made where the failure is decided and handed back from there,
// so that whoever reports it needs to know nothing of the calls in between.
struct Failure {
  std::string path;  // empty where the call had no path of its own (a read of an open file)
  std::string reason;
};

// A file read to a length fixed beforehand that ended early.
inline constexpr char kShrankReason[] = "file shrank while being read";

// The system's text for the error number, made safely beside other threads (strerror is not).
std::string ReasonOf(int error);
// The system's text for the error number.
Failure FailureOf(std::string path, int error);
// For a path that could not be found: the error the system gives for it when asked directly.
Failure UnreachableFailure(const std::string& path);

// A value, or why there is none.
template <typename T, typename E = Failure>
class [[nodiscard]] Result {
 public:
  Result(T value) : m_held(std::in_place_index<0>, std::move(value)) {}
  Result(E failure) : m_held(std::in_place_index<1>, std::move(failure)) {}

  explicit operator bool() const { return m_held.index() == 0; }
  T& operator*() { return std::get<0>(m_held); }
  const T& operator*() const { return std::get<0>(m_held); }
  T* operator->() { return &std::get<0>(m_held); }
  const T* operator->() const { return &std::get<0>(m_held); }
  const E& Error() const { return std::get<1>(m_held); }

 private:
  std::variant<T, E> m_held;
};

// Done, or why not: for a call that gives nothing back.
template <typename E = Failure>
class [[nodiscard]] BasicOutcome {
 public:
  BasicOutcome() = default;
  BasicOutcome(E failure) : m_failure(std::move(failure)) {}

  explicit operator bool() const { return !m_failure; }
  const E& Error() const { return *m_failure; }

 private:
  std::optional<E> m_failure;
};

using Outcome = BasicOutcome<>;

}  // namespace quavermill
