/*
 * Makes a random directory tree on disk and random convert commands to run in it, drawing from
 * m_random so that a seed can repeat a case. MakeTree comes first and records what it makes in
 * m_directories and m_files, from which its later steps pick. MakeCommand works from a Tree
 * instead, so it needs one that describes the disk as it stands. SpellArguments then turns the
 * command into argument words, choosing among equivalent spellings. Adding, removing or reordering
 * a draw changes what a seed yields from there on.
 */
#include "model/tree_generator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace quavermill {

namespace model {

namespace {

// Several entries differ only in case, and some directories are named like sound files, so neither
// case nor an extension tells what an entry is.
const std::vector<std::string> kTopDirectories = {"sub",   "Sub",     "SUB",     "store",
                                                  "work",  "old.wav", "Old.Wav", "my.samples",
                                                  "takes", "Out",     "out"};
const std::vector<std::string> kInnerDirectories = {"sub", "Sub", "inner", "deep.WAV", "v1.0"};
const std::vector<std::string> kFileNames = {
    "bell.raw",    "BELL.RAW",    "Bell.raw",  "bell.wav",  "BELL.WAV",    "Bell.Wav",  "bel1.wav",
    "BEL1.WAV",    "bel2.wav",    "BEL2.WAV",  "take1.wav", "take2.wav",   "TAKE1.WAV", "Take2.wav",
    "take.v2.raw", "TAKE.V2.WAV", "a.b.c.wav", "A.B.1.WAV", "noext",       "NOEXT.WAV", "bell.",
    "gong.snd",    "GONG.WAV",    "gong.SND",  ".hidden",   ".HIDDEN.WAV", ".take.raw", ".TAKE.WAV",
    "1.wav",       "2.WAV",       "-dash.raw", "-DASH.WAV", "x.WaV",       "café.raw",  "CAFé.WAV"};
const std::vector<std::string> kLinkNames = {"link", "LINK", "Link", "lnk", "via.wav"};
const std::vector<std::uint32_t> kRates = {22000, 11000, 7330, 5500, 1000, 99999};
// Repeats are weights: 0644 fills three of the eight places.
const std::vector<mode_t> kFileModes = {0644, 0644, 0644, 0444, 0600, 0664, 0640, 0755};
const std::vector<mode_t> kDirectoryModes = {0555, 0700, 0775};

// FAT refuses control characters, these marks and every byte above ASCII.
bool FatHolds(const std::string& name) {
  return std::all_of(name.begin(), name.end(), [](char c) {
    // A byte above ASCII fails one of the two bounds whether char is signed or not, so "café.raw"
    // is refused either way.
    return c >= ' ' && c <= '~' && std::string_view("\"*/:<>?\\|").find(c) == std::string::npos;
  });
}

void Check(bool done, const std::string& what) {
  if (!done) throw std::runtime_error("cannot " + what);
}

// Where a link made by this generator leads, as a path in the tree.
std::optional<std::string> LinkTarget(const Tree& tree, const std::string& link,
                                      const std::string& root) {
  // The link must be in the tree, or at() throws.
  std::string target = tree.at(link).content;
  std::string path;
  if (target.starts_with('/')) {
    // The slash after the root matters: with the root "/t/a", a target "/t/ab" only shares its
    // first letters and lies outside.
    if (target != root && !target.starts_with(root + "/")) return {};
    path = target.substr(root.size());
  } else {
    path = Join(ParentOf(link), target);
  }
  // Folding ".." by spelling is right only if no part before it is a link, which holds for targets
  // built from m_directories. The link "work/link" to "../store/sub" becomes "work/../store/sub"
  // and folds to "store/sub". A target that climbs above the root gives nothing.
  std::vector<std::string> kept;
  for (const std::string& part : Components(path)) {
    if (part == "..") {
      if (kept.empty()) return {};
      kept.pop_back();
    } else if (part != ".") {
      kept.push_back(part);
    }
  }
  std::string folded;
  for (const std::string& part : kept) folded = Join(folded, part);
  if (!IsDirectory(tree, folded)) return {};
  return folded;
}

// The directories one step below `here`, by name, with where each leads.
std::vector<std::pair<std::string, std::string>> StepsFrom(const Tree& tree,
                                                           const std::string& here,
                                                           const std::string& root) {
  std::vector<std::pair<std::string, std::string>> steps;
  for (const std::string& name : ChildrenOf(tree, here)) {
    std::string path = Join(here, name);
    if (IsDirectory(tree, path)) steps.emplace_back(name, path);
    if (tree.at(path).kind == Kind::Link) {
      // The step keeps the link's name for the spelling but leads to the target, so a walk knows
      // where it really stands. Links that leave the tree or miss a directory are no steps.
      if (std::optional<std::string> target = LinkTarget(tree, path, root)) {
        steps.emplace_back(name, *target);
      }
    }
  }
  return steps;
}

std::vector<std::string> ChildrenOfKind(const Tree& tree, const std::string& here, Kind kind) {
  std::vector<std::string> names;
  for (const std::string& name : ChildrenOf(tree, here)) {
    if (tree.at(Join(here, name)).kind == kind) names.push_back(name);
  }
  return names;
}

}  // namespace

BatchGenerator::BatchGenerator(std::uint64_t seed, std::filesystem::path root, bool asRoot,
                               const FileSystem& fileSystem)
    : m_random(seed), m_root(std::move(root)), m_asRoot(asRoot), m_fileSystem(fileSystem) {
  // Names are filtered once, here, so that later picks from m_fileNames need no check of what the
  // file system can hold.
  std::copy_if(kFileNames.begin(), kFileNames.end(), std::back_inserter(m_fileNames),
               [&](const std::string& name) { return m_fileSystem.unixEntries || FatHolds(name); });
}

bool BatchGenerator::Chance(double probability) {
  return std::bernoulli_distribution(probability)(m_random);
}

// The count must be at least 1, since 0 - 1 wraps round to the largest size_t.
std::size_t BatchGenerator::Below(std::size_t count) {
  return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_random);
}

std::string BatchGenerator::Bytes(std::size_t count) {
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(Below(256));
  return bytes;
}

std::string BatchGenerator::VaryCase(const std::string& name) {
  if (!Chance(0.3)) return name;
  std::string varied = name;
  for (char& c : varied) {
    // Flipping bit 0x20 swaps the case of an ASCII letter, as 'b' (0x62) to 'B' (0x42). The range
    // test keeps digits, dots and the bytes of "é" as they are.
    if (Chance(0.5) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c ^= 0x20;
  }
  return varied;
}

// The parent must exist already, since create_directory makes one level only. It returns false for
// a directory that is already there, which Check would turn into an error, hence the search of
// m_directories first.
void BatchGenerator::AddDirectory(const std::string& path) {
  if (std::find(m_directories.begin(), m_directories.end(), path) != m_directories.end()) return;
  Check(std::filesystem::create_directory(m_root / path), "make " + path);
  m_directories.push_back(path);
}

// A path already recorded keeps its first content. Four times in ten the size comes from the list,
// otherwise it is anything from 0 to 299 bytes.
void BatchGenerator::AddFile(const std::string& path) {
  if (std::find(m_files.begin(), m_files.end(), path) != m_files.end()) return;
  static const std::vector<std::size_t> kSizes = {0, 10, 43, 44, 45, 100};
  std::size_t size = Chance(0.4) ? Pick(kSizes) : Below(300);
  std::ofstream out(m_root / path, std::ios::binary);
  out << Bytes(size);
  Check(static_cast<bool>(out), "write " + path);
  m_files.push_back(path);
}

// The target is stored as given and not looked up. The path must be free, as symlink fails on an
// existing name.
void BatchGenerator::AddLink(const std::string& path, const std::string& target) {
  Check(::symlink(target.c_str(), (m_root / path).c_str()) == 0, "link " + path);
  if (m_asRoot && Chance(0.2)) GiveAway(path);
}

// lchown changes a link itself and not what it leads to. Handing files to other users takes
// privilege, so callers ask m_asRoot first. The ids run from 1000 to 50999.
void BatchGenerator::GiveAway(const std::string& path) {
  Check(::lchown((m_root / path).c_str(), static_cast<uid_t>(1000 + Below(50000)),
                 static_cast<gid_t>(1000 + Below(50000))) == 0,
        "give away " + path);
}

// Asks the disk and not the lists, so a caseless file system counts "Sub" as taken once "sub"
// exists. symlink_status does not follow links, so a dangling one takes its name too. After 20
// failed tries the result is empty, and callers skip the entry.
std::string BatchGenerator::FreeName(const std::string& directory,
                                     const std::vector<std::string>& pool) {
  for (int tries = 0; tries < 20; ++tries) {
    const std::string& name = Pick(pool);
    if (!std::filesystem::exists(std::filesystem::symlink_status(m_root / Join(directory, name)))) {
      return name;
    }
  }
  return {};
}

// Directories come first because links and files are placed in them. AddLinkedStore precedes
// AddLinks, which could otherwise take the name "work/link" and make its symlink fail. Modes and
// owners come last, once the entries they apply to exist. The lists are reset but the disk is not
// emptied.
void BatchGenerator::MakeTree() {
  m_directories = {""};
  m_files.clear();
  AddDirectories();
  if (m_fileSystem.unixEntries && Chance(0.5)) AddLinkedStore();
  if (m_fileSystem.unixEntries) AddLinks();
  AddFiles();
  if (m_fileSystem.unixEntries) SetModesAndOwners();
}

void BatchGenerator::AddDirectories() {
  for (std::size_t count = 1 + Below(4); count > 0; --count) {
    std::string top = FreeName("", kTopDirectories);
    if (top.empty()) continue;
    AddDirectory(top);
    if (Chance(0.35)) AddDirectory(Join(top, Pick(kInnerDirectories)));
  }
}

// A link into another directory's child, with a decoy where ".." would lead by spelling alone.
void BatchGenerator::AddLinkedStore() {
  AddDirectory("store");
  AddDirectory("store/sub");
  AddDirectory("work");
  // The system opens "work/link/../bell.raw" as "store/bell.raw", while folding the text alone
  // would give "work/bell.raw", the decoy.
  AddLink("work/link", Chance(0.3) ? (m_root / "store/sub").string() : "../store/sub");
  AddFile("store/bell.raw");
  if (Chance(0.6)) AddFile("work/bell.raw");
}

void BatchGenerator::AddLinks() {
  for (std::size_t count = Below(3); count > 0; --count) {
    std::string from = Pick(m_directories), to = Pick(m_directories);
    std::string name = FreeName(from, kLinkNames);
    if (name.empty()) continue;
    // The target is absolute or relative to the link's own directory: from "work", "store/sub" is
    // "../store/sub". Both picks may be the same directory, which makes a link to the place it
    // stands in.
    std::filesystem::path target = Chance(0.3) ? m_root / to
                                               : std::filesystem::path(to.empty() ? "." : to)
                                                     .lexically_relative(from.empty() ? "." : from);
    AddLink(Join(from, name), target.string());
  }
}

void BatchGenerator::AddFiles() {
  for (const std::string& directory : std::vector<std::string>(m_directories)) {
    for (std::size_t count = Below(6); count > 0; --count) {
      std::string name = FreeName(directory, m_fileNames);
      if (!name.empty()) AddFile(Join(directory, name));
    }
  }
  // Two WAVE files that are each other's guard names.
  if (Chance(0.4)) {
    std::string directory = Pick(m_directories);
    for (const char* name : {"take1.wav", "take2.wav"}) {
      // On a caseless disk exists() also finds "TAKE1.WAV", which the exact search in AddFile
      // would miss, opening that file again under a second recorded name.
      if (!std::filesystem::exists(m_root / Join(directory, name))) AddFile(Join(directory, name));
    }
  }
}

void BatchGenerator::SetModesAndOwners() {
  for (const std::string& file : m_files) {
    Check(::chmod((m_root / file).c_str(), Pick(kFileModes)) == 0, "chmod " + file);
    if (m_asRoot && Chance(0.25)) GiveAway(file);
  }
  // The hard link is made after the chmod and shows the same mode and owner, being the same file.
  // It is not added to m_files.
  if (!m_files.empty() && Chance(0.35)) {
    std::string file = Pick(m_files);
    std::string directory = Chance(0.7) ? ParentOf(file) : Pick(m_directories);
    std::string name = FreeName(directory, m_fileNames);
    if (!name.empty()) {
      Check(::link((m_root / file).c_str(), (m_root / Join(directory, name)).c_str()) == 0,
            "hard-link " + file);
    }
  }
  if (Chance(0.15)) {
    // No name pool holds "pipe.raw", so the name is still free in whichever directory is picked.
    std::string fifo = Join(Pick(m_directories), "pipe.raw");
    Check(::mkfifo((m_root / fifo).c_str(), 0644) == 0, "make " + fifo);
  }
  if (!m_asRoot) return;
  // Only root's trees get directory modes such as 0555, and only after everything inside has been
  // made. The top of the tree keeps its own mode.
  for (const std::string& directory : m_directories) {
    if (!directory.empty() && Chance(0.2)) {
      Check(::chmod((m_root / directory).c_str(), Pick(kDirectoryModes)) == 0,
            "chmod " + directory);
    }
  }
}

// Returns the text of the steps, each ending in a slash, and leaves in `here` the directory they
// really reach. From "work", "link/" moves to "store/sub", and a "../" after it to "store", as the
// system resolves it.
std::string BatchGenerator::Walk(const Tree& tree, std::size_t steps, std::string& here) {
  std::string text;
  for (; steps > 0; --steps) {
    std::size_t choice = Below(10);
    std::vector<std::pair<std::string, std::string>> below = StepsFrom(tree, here, m_root.string());
    // Of ten draws, 0 stays, 1 and 2 climb and the rest descend. A climb at the root or a descent
    // with nothing below becomes "./", so the walk never leaves the tree and still takes its
    // number of steps.
    if (choice == 0 || (choice < 3 && here.empty()) || (choice >= 3 && below.empty())) {
      text += "./";
    } else if (choice < 3) {
      text += "../";
      here = ParentOf(here);
    } else {
      const auto& [name, target] = Pick(below);
      text += VaryCase(name) + "/";
      here = target;
    }
  }
  return text;
}

// Mostly names an existing file, and otherwise a missing one, an entry of another kind or a
// directory. With no file in the directory reached, the result is always a missing name.
std::string BatchGenerator::RandomFile(const Tree& tree) {
  std::string prefix = Chance(0.15) ? m_root.string() + "/" : "";
  std::string here;
  static const std::vector<std::size_t> kSteps = {0, 0, 0, 0, 1, 1, 1, 2, 2, 3};
  std::string text = prefix + Walk(tree, Pick(kSteps), here);
  std::vector<std::string> files = ChildrenOfKind(tree, here, Kind::File);
  std::size_t choice = Below(100);
  if (choice < 72 && !files.empty()) {
    // A trailing slash now and then asks for the file as if it were a directory.
    return text + VaryCase(Pick(files)) + (Chance(0.05) ? "/" : "");
  }
  if (choice < 90 || files.empty()) {
    for (int tries = 0; tries < 20; ++tries) {
      std::string name = VaryCase(Pick(m_fileNames));
      // FindEntry ignores case, so the name is missing on a caseless file system as well.
      if (!FindEntry(tree, here, name)) return text + name;
    }
    return text + "nothing.raw";
  }
  std::vector<std::string> others = ChildrenOfKind(tree, here, Kind::Other);
  // Draws 90 to 94 name a FIFO or the like. Without one they fall through to the directories, as
  // 95 to 99 do.
  if (choice < 95 && !others.empty()) return text + Pick(others);
  std::vector<std::pair<std::string, std::string>> below = StepsFrom(tree, here, m_root.string());
  if (below.empty()) return text + ".";
  return text + VaryCase(Pick(below).first) + (Chance(0.5) ? "/" : "");
}

// Spells a path that goes through a link and up again, as "work/link/../bell.raw", which reaches
// the file beside the link's target. Gives nothing when no link allows it.
std::optional<std::string> BatchGenerator::ThroughALinkAndBack(const Tree& tree) {
  std::vector<std::pair<std::string, std::string>>
      ways;  // the link, and the file beside its target
  for (const auto& [path, node] : tree) {
    if (node.kind != Kind::Link) continue;
    std::optional<std::string> target = LinkTarget(tree, path, m_root.string());
    // A link to the root is left out, because ".." after it would lead out of the tree.
    if (!target || target->empty()) continue;
    for (const std::string& file : ChildrenOfKind(tree, ParentOf(*target), Kind::File)) {
      ways.emplace_back(path, file);
    }
  }
  if (ways.empty()) return {};
  const auto& [link, file] = Pick(ways);
  return Spelled(link) + "/../" + VaryCase(file);
}

std::string BatchGenerator::RandomOutputDirectory(const Tree& tree) {
  std::size_t choice = Below(20);
  // No directory pool holds "nowhere", so this asks for an output directory that the generator
  // does not make.
  if (choice < 2) return "nowhere";
  if (choice < 4) return ".";
  if (choice < 5) return m_root.string();
  std::string here;
  std::string text = Walk(tree, 1 + Below(2), here);
  if (text.empty()) return ".";
  // Walk ends its text in a slash: "sub/" becomes "sub" seven times in ten and otherwise stays.
  if (Chance(0.7)) text.pop_back();
  return Chance(0.15) ? m_root.string() + "/" + text : text;
}

// Varies the case of each part on its own, so "work/link" may come out as "work/LINK". A root put
// in front keeps its exact spelling, being outside the tree.
std::string BatchGenerator::Spelled(const std::string& path) {
  std::string text = Chance(0.15) ? m_root.string() + "/" : "";
  std::string rest = path;
  while (true) {
    std::size_t slash = rest.find('/');
    text += VaryCase(rest.substr(0, slash));
    if (slash == std::string::npos) return text;
    text += "/";
    rest = rest.substr(slash + 1);
  }
}

ConvertCommand BatchGenerator::MakeCommand(const Tree& tree) {
  ConvertCommand command;
  // Sources whose outputs would replace other sources of the same batch.
  std::vector<std::pair<std::string, std::string>> meeting;
  for (const auto& [path, node] : tree) {
    if (node.kind != Kind::File) continue;
    std::string output = OutputName(NameOf(path));
    // A source whose output would bear its own name in any case gets the guard name, so the search
    // below looks for the file that would really be hit.
    if (SameIgnoringCase(output, NameOf(path))) output = GuardName(output);
    std::optional<std::string> other = FindEntry(tree, ParentOf(path), output);
    std::string otherPath = other ? Join(ParentOf(path), *other) : "";
    if (other && otherPath != path && tree.at(otherPath).kind == Kind::File) {
      meeting.emplace_back(path, otherPath);
    }
  }
  if (!meeting.empty() && Chance(0.35)) {
    auto [first, second] = Pick(meeting);
    // The pair is a copy, so swapping it leaves the list alone. Either file may thus come first in
    // the batch.
    if (Chance(0.5)) std::swap(first, second);
    command.files = {Spelled(first), Spelled(second)};
  }
  if (Chance(0.25)) {
    if (std::optional<std::string> back = ThroughALinkAndBack(tree)) command.files.push_back(*back);
  }
  // With nothing chosen yet this adds one to four files, otherwise none or one, so the list is
  // never empty from here on, as the Pick below needs.
  for (std::size_t count = command.files.empty() ? 1 + Below(4) : Below(2); count > 0; --count) {
    command.files.insert(
        command.files.begin() + static_cast<std::ptrdiff_t>(Below(command.files.size() + 1)),
        RandomFile(tree));
  }
  // A FILE named again, as a shell's patterns that overlap name it.
  if (Chance(0.15)) {
    std::string again = Pick(command.files);
    // The prefix gives a second spelling of the same file. Before an absolute path it would name
    // something else.
    if (!again.starts_with('/') && Chance(0.5)) again = "./" + again;
    command.files.insert(
        command.files.begin() + static_cast<std::ptrdiff_t>(Below(command.files.size() + 1)),
        again);
  }
  command.rate = Chance(0.7) ? Pick(kRates) : static_cast<std::uint32_t>(1000 + Below(99000));
  command.signedSamples = Chance(0.3);
  command.noClobber = Chance(0.25);
  if (Chance(0.3)) command.outputDirectory = RandomOutputDirectory(tree);
  return command;
}

// Options are kept as groups of words so that shuffling cannot part one from its value. The files
// keep their order, even when the first goes ahead of the options. They must not be empty, since
// that first one is read without a check.
std::vector<std::string> BatchGenerator::SpellArguments(const ConvertCommand& command) {
  std::vector<std::vector<std::string>> options;
  std::string rate = std::to_string(command.rate);
  // The default rate may go unspoken, while any other has to be given.
  if (command.rate != 22000 || Chance(0.5)) {
    std::vector<std::vector<std::string>> forms = {
        {"-r", rate}, {"-r" + rate}, {"--rate=" + rate}, {"--rate", rate}};
    options.push_back(Pick(forms));
  }
  if (command.signedSamples && command.noClobber && Chance(0.5)) {
    options.push_back({"-sn"});
  } else {
    if (command.signedSamples) options.push_back({Chance(0.5) ? "-s" : "--signed"});
    if (command.noClobber) options.push_back({Chance(0.5) ? "-n" : "--no-clobber"});
  }
  if (command.outputDirectory) {
    const std::string& directory = *command.outputDirectory;
    std::vector<std::vector<std::string>> forms = {
        {"-o", directory}, {"--output=" + directory}, {"--output", directory}};
    options.push_back(Pick(forms));
  }
  std::shuffle(options.begin(), options.end(), m_random);
  // A name such as "-dash.raw" would be read as options, so it must follow "--", and then no file
  // goes ahead of the options.
  bool dashed = std::any_of(command.files.begin(), command.files.end(),
                            [](const std::string& file) { return file.starts_with('-'); });
  std::vector<std::string> arguments = {"convert"};
  auto files = command.files.begin();
  if (!dashed && Chance(0.2)) arguments.push_back(*files++);
  for (const std::vector<std::string>& option : options) {
    arguments.insert(arguments.end(), option.begin(), option.end());
  }
  if (dashed || Chance(0.2)) arguments.push_back("--");
  arguments.insert(arguments.end(), files, command.files.end());
  return arguments;
}

mode_t BatchGenerator::MakeUmask() {
  static const std::vector<mode_t> kMasks = {022, 022, 022, 002, 077};
  // Repeats are weights here too: 022 comes up three times in five.
  return Pick(kMasks);
}

}  // namespace model

}  // namespace quavermill
