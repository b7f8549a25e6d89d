#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

namespace quavermill {

// What the program itself found wrong where no call of the system failed, so that such a failure
// carries a code of its own as much as one the system gave.
enum class Finding {
  FileShrank = 1,  // a file read to a length fixed beforehand ended early
  NotRegularFile,
  TooLongForWave,
  NotPlayableImage,  // not an 8-bit mono PCM WAVE image
  RateNotPlayable,
  NoSoundLibrary,
};

std::error_code make_error_code(Finding finding);

// Why a file operation or a sound failed, and the path of the call that failed: what an error code
// alone cannot say. Made where the failure is decided and handed back from there, so that whoever
// reports it needs to know nothing of the calls in between, and decides by its code, never by
// its words.
struct Failure {
  std::string path;  // empty where the call had no path of its own (a read of an open file)
  // The system's error number (generic category) or a Finding; none where nothing is known of
  // why, and then a report tells no reason.
  std::error_code code;
  std::string reason;  // the code as the user reads it
};

// The system's text for the error number, made safely beside other threads (strerror is not).
std::string ReasonOf(int error);
// The system's error number, with its text.
Failure FailureOf(std::string path, int error);
// What the program found, with its text.
Failure FailureOf(std::string path, Finding finding);
// Where nothing is known of why: the path alone, with no code and no reason.
Failure UnexplainedFailure(std::string path);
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

template <>
struct std::is_error_code_enum<quavermill::Finding> : std::true_type {};
