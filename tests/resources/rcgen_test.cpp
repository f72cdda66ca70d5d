// The resource compiler, run as the build runs it, on sources written into a
// temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utime.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/machine_fixture.h"

// Runs the resource compiler as a child process and checks its exit status, its error output and
// the files it writes. A test puts a small source into its own temporary folder with Write, starts
// the compiler with Run, which waits for it to end, and looks for expected fragments with Read.
// The sources cover string tables, id headers, dialog templates, refused input and modules that
// stand in for a library. The child receives this program's environment through the variable
// declared here.
extern char** environ;

namespace {

class RcgenTest : public ::testing::Test {
 protected:
  // The folder is new for each test, so outputs and error files of one test cannot be mistaken for
  // those of another.
  void SetUp() override { folder_ = vqxtest::MakeTempFolder(); }
  void TearDown() override { vqxtest::RemoveTree(folder_); }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // Replaces the file if it exists, which the tests use to change a source between two runs. The
  // temporary stream closes at the end of its statement, so the child process sees the whole text.
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name)) << text;
    return Path(name);
  }

  // A file that cannot be opened gives an empty string, so a missing output shows up as a fragment
  // that was not found.
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs rcgen with `arguments`; its exit status, and its error output in
  // *errors.
  int Run(const std::vector<std::string>& arguments, std::string* errors = nullptr) const {
    std::vector<std::string> words = {VQX_RCGEN_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of `words`, so that vector must neither change nor go
    // away before the spawn. The list ends with a null pointer, as the call requires.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string errorFile = Path("errors.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's error output, descriptor 2, into a file. O_TRUNC empties it first, so
    // messages of an earlier run in the same folder cannot satisfy a later check.
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number, not -1. Run turns this, and a child that did not exit
    // normally, into -1, which no exit status from 0 to 255 can equal.
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    // Read after the wait, when the child has written everything. If Run returns -1, *errors keeps
    // its old value.
    if (errors) *errors = Read(errorFile);
    return WEXITSTATUS(status);
  }

  std::string folder_;
};

// The text ends with a newline so that a test can append another statement to it.
constexpr char kLibrary[] =
    "version 1.2\n"
    "# comment\n"
    "string 10023 kStrFileReadFailed \"The file ^1 could not be read^2.\"\n"
    "string 10441 kStrPortrait \"Portrait\"\n";

TEST_F(RcgenTest, TheIdHeaderNamesEveryStringAndTheTableHoldsTheTexts) {
  const std::string source = Write("lib.txt", kLibrary);
  // The same source is compiled twice: with --ids it gives the header of names, without it the
  // table of texts.
  ASSERT_EQ(Run({"--ids", source, Path("ids.h")}), 0);
  ASSERT_EQ(Run({source, Path("table.cpp")}), 0);

  const std::string header = Read(Path("ids.h"));
  EXPECT_NE(header.find("#include \"resources/StringId.h\""), std::string::npos);
  EXPECT_NE(header.find("inline constexpr StringId kStrFileReadFailed{10023};"), std::string::npos);
  EXPECT_NE(header.find("inline constexpr StringId kStrPortrait{10441};"), std::string::npos);
  const std::string table = Read(Path("table.cpp"));
  EXPECT_NE(table.find("{10023, \"The file ^1 could not be read^2.\"}"), std::string::npos);
  EXPECT_NE(table.find("{10441, \"Portrait\"}"), std::string::npos);
}

// The template in the layout DialogBoxParam reads: DLGTEMPLATE, no menu,
// the dialog class, the caption, then each control aligned to 4 bytes with
// its DLGITEMTEMPLATE, the system class by number, its text and no data.
TEST_F(RcgenTest, ADialogBecomesATemplateInTheWindowsLayout) {
  const std::string source = Write("lib.txt",
                                   "dialog 7 1 2 30 40 WS_POPUP\n"
                                   "  caption \"A\"\n"
                                   "  control 3 button 4 5 6 7 \"B\" WS_TABSTOP\n"
                                   "end\n");
  ASSERT_EQ(Run({source, Path("table.cpp")}), 0);
  const std::string table = Read(Path("table.cpp"));
  // The first four bytes are WS_POPUP, 0x80000000, lowest byte first. The header, the empty menu
  // and class and the caption "A" (65, 0, 0, 0) take 26 bytes, so two zero bytes bring the control
  // to offset 28. Its style 0, 0, 1, 80 is 0x50010000: the WS_TABSTOP of the source with WS_CHILD
  // and WS_VISIBLE added. The pair 255, 255 announces a class number, and 128, 0 is the button
  // class, 0x0080.
  EXPECT_NE(table.find("alignas(4) const unsigned char kDialog7[] = {\n"
                       "    0, 0, 0, 128, 0, 0, 0, 0, 1, 0, 1, 0, 2, 0, 30, 0,\n"
                       "    40, 0, 0, 0, 0, 0, 65, 0, 0, 0, 0, 0, 0, 0, 1, 80,\n"
                       "    0, 0, 0, 0, 4, 0, 5, 0, 6, 0, 7, 0, 3, 0, 255, 255,\n"
                       "    128, 0, 66, 0, 0, 0, 0, 0,\n};"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("{5, 7, sizeof kDialog7, kDialog7}"), std::string::npos);
}

// A header written anew at every build would rebuild everything that
// includes it whenever a message is reworded; it is rewritten only when an
// id or a name changes.
TEST_F(RcgenTest, TheIdHeaderIsRewrittenOnlyWhenAnIdOrANameChanges) {
  const std::string source = Write("lib.txt", kLibrary);
  const std::string header = Path("ids.h");
  ASSERT_EQ(Run({"--ids", source, header}), 0);
  // Dates the header far in the past. File times are compared in whole seconds, so a rewrite
  // within the second of the first run would otherwise go unseen.
  const utimbuf old = {1000000000, 1000000000};
  ASSERT_EQ(utime(header.c_str(), &old), 0);
  // Gives 0 for a missing header, which fails the first comparison. It would pass the second one,
  // so the test also reads the header at the end.
  const auto modified = [&] {
    struct stat st;
    return stat(header.c_str(), &st) == 0 ? st.st_mtime : 0;
  };

  std::string reworded = kLibrary;
  // The closing quote in the search skips the name kStrPortrait and finds the text. Eight letters
  // are replaced and the quote stays, giving "Upright" in quotes.
  reworded.replace(reworded.find("Portrait\""), 8, "Upright");
  Write("lib.txt", reworded);
  ASSERT_EQ(Run({"--ids", source, header}), 0);
  EXPECT_EQ(modified(), old.modtime);

  Write("lib.txt", reworded + "string 10442 kStrLandscape \"Landscape\"\n");
  ASSERT_EQ(Run({"--ids", source, header}), 0);
  EXPECT_NE(modified(), old.modtime);
  EXPECT_NE(Read(header).find("kStrLandscape{10442}"), std::string::npos);
}

// Each source breaks one rule, and the message must name the line of the statement at fault. For
// duplicates that is the second statement; for an unclosed dialog it is the line where the dialog
// begins.
TEST_F(RcgenTest, BadSourcesAreRefusedWithTheLineAndTheReason) {
  struct Case {
    const char* what;
    const char* source;
    bool header;
    const char* error;
  };
  const Case cases[] = {
      {"a name without the prefix", "string 1 Portrait \"x\"\n", false, "lib.txt:1: a string name is kStr"},
      {"a prefix without a capital", "string 1 kStrportrait \"x\"\n", false, "lib.txt:1: a string name is kStr"},
      {"a name with other characters", "string 1 kStrPort_rait \"x\"\n", false, "lib.txt:1: a string name is kStr"},
      {"a name twice", "string 1 kStrA \"x\"\nstring 2 kStrA \"y\"\n", false, "lib.txt:2: duplicate name kStrA"},
      {"an id twice", "string 1 kStrA \"x\"\nstring 1 kStrB \"y\"\n", false, "lib.txt:2: duplicate id"},
      {"an id out of range", "string 65536 kStrA \"x\"\n", false, "lib.txt:1: string needs an id"},
      {"a name and no text", "string 1 kStrA\n", false, "lib.txt:1: string needs one quoted text"},
      {"a dialog without its end", "dialog 1 0 0 10 10\n", false, "lib.txt:1: a dialog without its end"},
      {"an unknown style", "dialog 1 0 0 10 10 WS_NOSUCH\nend\n", false, "lib.txt:1: unknown style WS_NOSUCH"},
      {"a negative width", "dialog 1 0 0 -10 10\nend\n", false, "lib.txt:1: dialog needs x, y, width, height"},
      {"a control without text", "dialog 1 0 0 10 10\ncontrol 1 button 0 0 5 5\nend\n", false,
       "lib.txt:2: a quoted text is missing"},
      {"a string inside a dialog", "dialog 1 0 0 10 10\nstring 1 kStrA \"x\"\nend\n", false,
       "lib.txt:2: unknown statement 'string' in a dialog"},
      {"a dialog id twice", "dialog 1 0 0 10 10\nend\ndialog 1 0 0 10 10\nend\n", false,
       "lib.txt:3: duplicate dialog id"},
      {"an unnamed string in a header", "string 1 kStrA \"x\"\nstring 2 \"y\"\n", true,
       "lib.txt:2: a module with an id header needs a name for every string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = Write("lib.txt", c.source);
    std::string errors;
    const std::vector<std::string> arguments = c.header ? std::vector<std::string>{"--ids", source, Path("ids.h")}
                                                        : std::vector<std::string>{source, Path("t.cpp")};
    // The status must be exactly 1, so a compiler that crashed, for which Run returns -1, does not
    // pass as a refusal.
    EXPECT_EQ(Run(arguments, &errors), 1);
    // Searches for a fragment because the message may carry the path of the temporary folder,
    // which differs from run to run.
    EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
  }
}

// A test module keeps the library's ids and names for the strings it stands
// in for, so that the code under test finds its texts there.
TEST_F(RcgenTest, AStandInModuleMustAgreeWithItsLibrary) {
  struct Case {
    const char* what;
    const char* module;
    const char* error;  // null: accepted
  };
  // The expected errors about the library break off after "in " because the rest of the message is
  // not compared.
  const Case cases[] = {
      {"the library's pairs and a test-only string",
       "string 1 \"test only\"\nstring 10023 kStrFileReadFailed \"read|^1|\"\n", nullptr},
      {"a library string without its name", "string 10023 \"read|^1|\"\n",
       "mod.txt:1: string 10023 is kStrFileReadFailed in "},
      {"a library string under another name", "string 10023 kStrPortrait \"x\"\n",
       "mod.txt:1: string 10023 is kStrFileReadFailed in "},
      {"a library name on another id", "string 10024 kStrFileReadFailed \"x\"\n",
       "mod.txt:1: kStrFileReadFailed is 10023 in "},
      {"a name the library does not have", "string 2 kStrMissing \"x\"\n", "mod.txt:1: kStrMissing is not in "},
  };
  const std::string library = Write("lib.txt", kLibrary);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case overwrites the same module file, while the library is written once before the
    // loop.
    const std::string module = Write("mod.txt", c.module);
    std::string errors;
    const int status = Run({"--stands-in-for", library, module, Path("mod.cpp")}, &errors);
    if (!c.error) {
      EXPECT_EQ(status, 0) << errors;
      // This text belongs to the one accepted case. Another accepted case would have to define
      // string 1 in the same way or bring its own expected text.
      EXPECT_NE(Read(Path("mod.cpp")).find("{1, \"test only\"}"), std::string::npos);
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    }
  }
}

}  // namespace
