// The example databases give the answers their exercises ask for, with no
// warning: they are what a new user runs first.

#include <gtest/gtest.h>

#include <string>

#include "Process.h"

namespace raeval {
namespace {

using namespace raeval::testing;

TEST(Examples, AnswerTheirExercises) {
  const struct {
    std::string file, block;
  } cases[] = {
      {"sailors.db",
       "(sname char(20), rating int)\nAndy,8\nHoratio,9\nLubber,8\nRusty,10\nZorba,10\n"},
      {"sailors-join.db",
       "(sname char(20), bid int)\nDustin,101\nDustin,102\nDustin,103\nDustin,104\nHoratio,101\n"
       "Horatio,102\nHoratio,103\nLubber,102\nLubber,103\nLubber,104\n"},
      {"sailors-red-boat.db", "(sname char(20))\nDustin\nHoratio\nLubber\n"},
      {"sailors-no-boat.db", "(sid int)\n29\n32\n58\n71\n85\n95\n"},
      {"sailors-intersection.db", "(sid int)\n22\n31\n"},
      {"sailors-division.db", "(sid int)\n22\n"},
      {"employees.db", "(name char(20), dept char(10))\n'Brown',sales\n'Smith',sales\n"},
  };
  const std::string examples = RAEVAL_EXAMPLES_DIR;
  // The relations of a database: all but its query line.
  const auto relationsOf = [](const std::string& text) { return text.substr(text.find('\n')); };
  const TemporaryFolder folder;
  for (const auto& c : cases) {
    const std::string path = examples + "/" + c.file;
    const std::string database = readAll(path);
    const Outcome outcome = runRaeval(folder, shellQuoted(path) + " -");
    EXPECT_EQ(outcome.status, 0) << c.file;
    EXPECT_EQ(outcome.err, "") << c.file;
    EXPECT_EQ(outcome.out, database + "\n" + c.block + "\n") << c.file;
    if (c.file.starts_with("sailors")) {
      // The exercises share one database.
      EXPECT_EQ(relationsOf(database), relationsOf(readAll(examples + "/sailors.db"))) << c.file;
    }
  }
}

}  // namespace
}  // namespace raeval
