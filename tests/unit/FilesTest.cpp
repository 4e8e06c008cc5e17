/*
 * Checks that a file source hands out the exact bytes asked for, and that a file cut short while a
 * part is held ends the process with an error message.
 */
#include "store/files/Files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "Process.h"

namespace raeval {
namespace {

using namespace raeval::testing;
namespace fs = std::filesystem;

TEST(FileSource, HoldsPartsOfTheFileWhereTheyLie) {
  const TemporaryFolder folder;
  const std::string text = "q\n" + std::string(10000, 'x') + "\nabc\n";
  writeAll(folder / "db", text);
  FileSource source((folder / "db").string());
  // Offset 4095 makes a part cross a 4096-byte boundary. At 10003 only the four bytes "abc\n"
  // remain, so both sides stop at the end of the file.
  for (const std::uint64_t offset : {0ul, 1ul, 4095ul, 4096ul, 10003ul}) {
    const Source::Held held = source.hold(offset, 5);
    EXPECT_EQ(held.text, std::string_view(text).substr(offset, 5)) << offset;
  }
  EXPECT_EQ(source.hold(0, 0).text, "");
}

TEST(FileSourceDeathTest, ADatabaseThatShrinksWhileHeldIsAFatalError) {
  const TemporaryFolder folder;
  writeAll(folder / "db", "q\n" + std::string(100000, 'x') + "\n");
  const auto readAfterTruncation = [&] {
    handleSignals();
    FileSource source((folder / "db").string());
    const Source::Held held = source.hold(2, 100000);
    // Returning here, without exiting, makes the death test fail.
    if (truncate((folder / "db").c_str(), 0) != 0) {
      return;
    }
    // The volatile target keeps the compiler from dropping the read.
    volatile char last = held.text.back();
    static_cast<void>(last);
  };
  EXPECT_EXIT(readAfterTruncation(), ::testing::ExitedWithCode(1),
              "raeval: error: the database file changed while raeval was reading it");
}

}  // namespace
}  // namespace raeval
