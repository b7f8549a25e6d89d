#include "model/convert_oracle.h"

#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <cwchar>
#include <set>
#include <tuple>

#include "test_support.h"

namespace quavermill {

namespace model {

namespace {

constexpr std::size_t kHeaderSize = 44;
constexpr int kLinkDepth = 8;

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool ContainsWav(const std::string& path) { return Upper(path).find(".WAV") != std::string::npos; }

enum class Want { File, Directory, Anything };

// Where a name leads: to an entry (by its path in the tree, "" being the root), to nothing, or
// somewhere the model cannot say.
struct Lookup {
  enum class State { Found, Missing, Unsure } state = State::Missing;
  std::string path;
  std::string reason;
};

Lookup Found(std::string path) { return {Lookup::State::Found, std::move(path), {}}; }
Lookup Missing() { return {}; }
Lookup NotSure(std::string reason) { return {Lookup::State::Unsure, {}, std::move(reason)}; }

// Finds names as the kernel does, or component by component without regard to case as the tool
// must, over a tree held in memory. On a caseless file system the kernel too finds any spelling.
class Resolver {
 public:
  Resolver(const Tree& tree, const std::string& root, bool caseless)
      : m_tree(tree), m_root(root), m_caseless(caseless) {}

  Lookup Source(const std::string& text) const {
    return Walk(text, /*caseless=*/true, Want::File, "", 0);
  }
  Lookup Directory(const std::string& text) const {
    return Walk(text, /*caseless=*/true, Want::Directory, "", 0);
  }
  std::string Physical(const std::string& path) const {
    return path.empty() ? m_root : m_root + "/" + path;
  }
  // The text as an absolute path with "." and ".." folded by spelling alone.
  std::string Lexical(const std::string& text) const {
    std::vector<std::string> kept;
    for (const std::string& part : Components(text.starts_with('/') ? text : m_root + "/" + text)) {
      if (part == "..") {
        if (!kept.empty()) kept.pop_back();
      } else if (part != ".") {
        kept.push_back(part);
      }
    }
    std::string path;
    for (const std::string& part : kept) path += "/" + part;
    return path.empty() ? "/" : path;
  }

 private:
  Lookup Walk(const std::string& text, bool caseless, Want want, std::string current,
              int depth) const {
    std::string rest = text;
    if (rest.starts_with('/')) {
      if (rest != m_root && !rest.starts_with(m_root + "/"))
        return NotSure("a path outside the tree");
      rest = rest.substr(m_root.size());
      current = "";
    }
    bool trailingSlash = rest.ends_with('/');
    std::vector<std::string> parts = Components(rest);
    // Whether ".." may undo a name that leads nowhere, as folding by spelling would, is not
    // settled: the model does not say.
    auto missing = [&](std::size_t from) {
      bool undone = std::find(parts.begin() + static_cast<std::ptrdiff_t>(from), parts.end(),
                              "..") != parts.end();
      return undone ? NotSure("'..' after a name that leads nowhere") : Missing();
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (!IsDirectory(m_tree, current)) return missing(i);
      const std::string& part = parts[i];
      if (part == ".") continue;
      if (part == "..") {
        if (current.empty()) return NotSure("'..' above the tree");
        current = ParentOf(current);
        continue;
      }
      bool last = i + 1 == parts.size();
      Want wanted = last && !trailingSlash ? want : Want::Directory;
      std::optional<std::string> entry;
      if (caseless) {
        Lookup chosen = Choose(current, part, wanted);
        if (chosen.state == Lookup::State::Missing) return missing(i);
        if (chosen.state != Lookup::State::Found) return chosen;
        entry = chosen.path;
      } else if (m_tree.count(Join(current, part))) {
        entry = part;
      }
      if (!entry) return missing(i);
      Lookup next = Follow(Join(current, *entry), depth);
      if (next.state != Lookup::State::Found) return next;
      current = next.path;
    }
    if (trailingSlash && !IsDirectory(m_tree, current)) return Missing();
    return Found(current);
  }

  // The entry a name finds in one directory. Where names alike in all but case are of different
  // kinds, whether the tool skips one that does not fit is not settled: the model does not say.
  Lookup Choose(const std::string& directory, const std::string& name, Want want) const {
    std::vector<std::string> alike;
    for (const std::string& child : ChildrenOf(m_tree, directory)) {
      if (SameIgnoringCase(child, name)) alike.push_back(child);
    }
    if (alike.empty()) return Missing();
    std::string chosen = m_tree.count(Join(directory, name)) ? name : alike.front();
    auto fits = [&](const std::string& child) { return Fits(Join(directory, child), want); };
    if (!fits(chosen) && std::any_of(alike.begin(), alike.end(), fits)) {
      return NotSure("names alike in all but case are of different kinds");
    }
    return Found(chosen);
  }

  bool Fits(const std::string& path, Want want) const {
    Lookup target = Follow(path, 0);
    if (target.state != Lookup::State::Found) return false;
    bool directory = IsDirectory(m_tree, target.path);
    if (want == Want::Directory) return directory;
    if (want == Want::File) return !directory && m_tree.at(target.path).kind == Kind::File;
    return true;
  }

  // A link leads where the kernel takes it: its target, spelled exactly, from the link's own
  // directory, so that a later ".." goes to the target's parent.
  Lookup Follow(const std::string& path, int depth) const {
    const Node& node = m_tree.at(path);
    if (node.kind != Kind::Link) return Found(path);
    if (depth > kLinkDepth) return NotSure("links too deep");
    return Walk(node.content, m_caseless, Want::Anything, ParentOf(path), depth + 1);
  }

  const Tree& m_tree;
  std::string m_root;
  bool m_caseless;
};

bool SameLookup(const Lookup& a, const Tree& treeA, const Lookup& b, const Tree& treeB) {
  if (a.state != b.state || a.path != b.path) return false;
  if (a.state != Lookup::State::Found || a.path.empty()) return true;
  return treeA.at(a.path).identity == treeB.at(b.path).identity;
}

bool IsRegular(const Tree& tree, const Lookup& lookup) {
  return lookup.state == Lookup::State::Found && !lookup.path.empty() &&
         tree.at(lookup.path).kind == Kind::File;
}

std::string ConvertedBytes(const std::string& source, bool headerBearing,
                           const ConvertCommand& command) {
  std::string samples = source;
  if (headerBearing) samples = source.size() > kHeaderSize ? source.substr(kHeaderSize) : "";
  if (command.signedSamples && !headerBearing) {
    for (char& sample : samples) sample = static_cast<char>(sample ^ 0x80);
  }
  std::vector<std::byte> header = ExpectedHeader(samples.size(), command.rate);
  std::string bytes(reinterpret_cast<const char*>(header.data()), header.size());
  return bytes + samples;
}

// Works through the files of one command in turn, changing the tree as the tool may.
class Batch {
 public:
  Batch(const Tree& before, const std::string& root, const ConvertCommand& command,
        const Runner& runner, const FileSystem& fileSystem)
      : m_before(before),
        m_root(root),
        m_command(command),
        m_runner(runner),
        m_fileSystem(fileSystem) {
    m_prediction.after = before;
  }

  std::variant<Prediction, Unsure> Run() {
    Resolver start(m_before, m_root, m_fileSystem.caseless);
    for (const std::string& file : m_command.files) {
      Lookup source = start.Source(file);
      if (source.state == Lookup::State::Unsure) return Unsure{source.reason};
      m_startSources.push_back(source);
      if (IsRegular(m_before, source)) m_sources.insert(m_before.at(source.path).identity);
    }
    if (m_command.outputDirectory) {
      m_startOutput = start.Directory(*m_command.outputDirectory);
      if (m_startOutput.state == Lookup::State::Unsure) return Unsure{m_startOutput.reason};
      if (m_startOutput.state == Lookup::State::Found &&
          !IsDirectory(m_before, m_startOutput.path)) {
        return Unsure{"the output directory names a file"};
      }
    }
    for (std::size_t i = 0; i < m_command.files.size(); ++i) {
      if (std::optional<std::string> reason = ConvertOne(i)) return Unsure{*reason};
    }
    return m_prediction;
  }

 private:
  // Nothing when the model can say what became of the file, otherwise why not.
  std::optional<std::string> ConvertOne(std::size_t index) {
    const std::string& file = m_command.files[index];
    Tree& tree = m_prediction.after;
    Resolver now(tree, m_root, m_fileSystem.caseless);
    Lookup source = now.Source(file);
    if (!SameLookup(source, tree, m_startSources[index], m_before)) {
      return "an earlier file of the batch changes what this one names";
    }
    // What cannot be read has no output to leave alone or to fail to write.
    if (!IsRegular(tree, source)) {
      Fail(file, "Unable to Open Sound File");
      return {};
    }
    std::string typed = file.starts_with('/') ? file : m_root + "/" + file;
    bool headerBearing = ContainsWav(typed);
    if (headerBearing != ContainsWav(now.Lexical(file)) ||
        headerBearing != ContainsWav(now.Physical(source.path))) {
      return "whether the source bears a header depends on how its path is spelled";
    }
    std::string directory = ParentOf(source.path);
    if (m_command.outputDirectory) {
      Lookup output = now.Directory(*m_command.outputDirectory);
      if (!SameLookup(output, tree, m_startOutput, m_before)) {
        return "an earlier file of the batch changes what the output directory names";
      }
      if (output.state == Lookup::State::Missing) {
        Fail(file, "File I/O Error");
        return {};
      }
      directory = output.path;
    }
    const Node& read = tree.at(source.path);
    std::string bytes = ConvertedBytes(read.content, headerBearing, m_command);
    std::optional<std::string> name = FinalName(now, file, source.path, directory);
    if (!name) return m_reason;
    // A source named again for the same output is converted once, as cp copies it once.
    if (!m_converted.insert({read.identity, directory, *name}).second) {
      m_prediction.lines.push_back(
          {"", "warning: source file '" + file + "' specified more than once", true, false, true});
      return {};
    }
    return Write(file, directory, *name, read.identity, bytes);
  }

  // The output's name after the same-name guard, or nothing (with m_reason) where it is unsure.
  std::optional<std::string> FinalName(const Resolver& now, const std::string& file,
                                       const std::string& source, const std::string& directory) {
    const Tree& tree = m_prediction.after;
    std::string name = OutputName(NameOf(source));
    bool spelledSame = Upper(now.Physical(Join(directory, name))) == Upper(now.Physical(source));
    if (spelledSame && directory != ParentOf(source)) {
      m_reason = "directories whose names differ only in case";
      return {};
    }
    std::string lexicalSource = now.Lexical(file);
    std::string lexicalDirectory = m_command.outputDirectory
                                       ? now.Lexical(*m_command.outputDirectory)
                                       : lexicalSource.substr(0, lexicalSource.rfind('/'));
    bool lexicallySame = Upper(lexicalDirectory + "/" + name) == Upper(lexicalSource);
    std::optional<std::string> existing = FindEntry(tree, directory, name);
    bool sameFile = existing && tree.at(Join(directory, *existing)).kind == Kind::File &&
                    tree.at(Join(directory, *existing)).identity == tree.at(source).identity;
    if (lexicallySame != spelledSame && !sameFile) {
      m_reason = "the same-name guard depends on how the paths are spelled";
      return {};
    }
    return spelledSame || sameFile ? GuardName(name) : name;
  }

  std::optional<std::string> Write(const std::string& file, const std::string& directory,
                                   const std::string& name, std::uint64_t source,
                                   const std::string& bytes) {
    Tree& tree = m_prediction.after;
    for (const std::string& child : ChildrenOf(tree, directory)) {
      if (SameIgnoringCase(child, name) && tree.at(Join(directory, child)).kind != Kind::File) {
        return "the output's name is also something other than a file";
      }
    }
    std::optional<std::string> existing = FindEntry(tree, directory, name);
    if (!existing) {
      tree[Join(directory, name)] = NewFile(bytes);
      m_written.insert(Join(directory, name));
      return {};
    }
    Node& replaced = tree.at(Join(directory, *existing));
    if (replaced.identity == source) return "the guard's name is another link to the source";
    // Under --no-clobber any existing output is skipped, a source of the batch as much as any, an
    // output of it too.
    if (m_command.noClobber) {
      m_prediction.lines.push_back({file, "skipped: ", false});
      return {};
    }
    // As cp refuses to; the line names the output as the user reaches it, which is not modelled.
    if (m_written.count(Join(directory, *existing))) {
      m_prediction.lines.push_back(
          {"", "will not overwrite just-created '", false, false, true, "' with '" + file + "'"});
      m_prediction.status = 1;
      return {};
    }
    bool ofTheBatch = m_sources.count(replaced.identity) > 0;
    if (ofTheBatch) {
      m_prediction.lines.push_back({file, "", false});
      m_prediction.status = 1;
      return {};
    }
    if (!m_runner.root && (replaced.mode & S_IWUSR) == 0) {
      Fail(file, "File I/O Error");
      return {};
    }
    // The file is written afresh and put in the entry's place, so other links keep the old bytes.
    // It goes there under the output's own name, which a caseless file system keeps as the entry's
    // spelling: `bell.wav` becomes `BELL.WAV`.
    replaced.content = bytes;
    replaced.identity = m_nextIdentity++;
    std::string entry = Join(directory, *existing);
    if (m_fileSystem.caseless && *existing != name) {
      auto moved = tree.extract(entry);
      entry = moved.key() = Join(directory, name);
      tree.insert(std::move(moved));
    }
    m_written.insert(entry);
    return {};
  }

  Node NewFile(const std::string& bytes) {
    if (!m_fileSystem.unixEntries) {
      return {Kind::File,
              bytes,
              m_fileSystem.fileMode,
              m_fileSystem.fileOwner,
              m_fileSystem.fileGroup,
              m_nextIdentity++};
    }
    return {Kind::File,   bytes,        static_cast<mode_t>(0666 & ~m_runner.umask),
            m_runner.uid, m_runner.gid, m_nextIdentity++};
  }

  void Fail(const std::string& file, const std::string& message) {
    m_prediction.lines.push_back({file, message, true, true});
    m_prediction.status = 1;
  }

  const Tree& m_before;
  const std::string& m_root;
  const ConvertCommand& m_command;
  const Runner& m_runner;
  const FileSystem& m_fileSystem;
  Prediction m_prediction;
  std::vector<Lookup> m_startSources;
  Lookup m_startOutput;
  std::set<std::uint64_t> m_sources;
  // Each source with the directory and the name of its output, as the files came to them.
  std::set<std::tuple<std::uint64_t, std::string, std::string>> m_converted;
  std::set<std::string> m_written;  // the entries the command wrote, by their paths in the tree
  std::uint64_t m_nextIdentity = std::uint64_t{1} << 62;
  std::string m_reason;
};

}  // namespace

std::variant<Prediction, Unsure> PredictConvert(const Tree& before, const std::string& root,
                                                const ConvertCommand& command, const Runner& runner,
                                                const FileSystem& fileSystem) {
  return Batch(before, root, command, runner, fileSystem).Run();
}

std::string OutputName(const std::string& name) {
  std::string upper = Upper(name);
  std::size_t dot = upper.rfind('.');
  if (dot == std::string::npos || dot == 0) return upper + ".WAV";
  return upper.substr(0, dot) + ".WAV";
}

// The lengths of the characters of a name that is valid UTF-8, as the C library reads it; nothing
// for any other name.
std::optional<std::vector<std::size_t>> Utf8Characters(const std::string& name) {
  static locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  locale_t saved = ::uselocale(utf8);
  std::vector<std::size_t> lengths;
  std::mbstate_t state{};
  for (std::size_t at = 0; at < name.size();) {
    std::size_t length = std::mbrtowc(nullptr, name.data() + at, name.size() - at, &state);
    if (length == 0 || length > name.size() - at) {
      ::uselocale(saved);
      return std::nullopt;
    }
    lengths.push_back(length);
    at += length;
  }
  ::uselocale(saved);
  return lengths;
}

// In a name that is valid UTF-8 the last character before the dot is the one changed, else the
// byte.
std::string GuardName(const std::string& outputName) {
  std::size_t dot = outputName.rfind('.');
  std::size_t length = 1;
  if (std::optional<std::vector<std::size_t>> characters = Utf8Characters(outputName)) {
    std::size_t at = 0;
    for (std::size_t character : *characters) {
      if (at + character == dot) length = character;
      at += character;
    }
  }
  std::string before = outputName.substr(dot - length, length);
  return outputName.substr(0, dot - length) + (before == "1" ? "2" : "1") + outputName.substr(dot);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

std::optional<std::string> FindEntry(const Tree& tree, const std::string& directory,
                                     const std::string& name) {
  if (tree.count(Join(directory, name))) return name;
  for (const std::string& child : ChildrenOf(tree, directory)) {
    if (SameIgnoringCase(child, name)) return child;
  }
  return {};
}

}  // namespace model

}  // namespace quavermill
