#pragma once

#include <string>
#include <string_view>

#include "store/files/Database.h"
#include "store/messages/Diagnostics.h"
#include "store/messages/Error.h"

namespace raeval {

// Mistakes about the query line as a whole rather than about a piece of it:
// the file is not lines of text, line 1 is not the query, or the query goes
// on past line 1. Each makes reading line 1 fail with a message about a
// symptom; these name the cause.

// The error to report for `error`, which ended a run over `database`: the
// same one, or one that names its cause. Looked for only once a run has
// failed, so a run that succeeds pays nothing for it. `file` names the
// file the database was read from: a database file, or an answer file.
Error causeOf(const Error& error, const Database& database,
              std::string_view file = "database file");

// How many more "(" than ")" `text` holds: what a query, or a statement
// of the shell, still leaves open.
long openedIn(std::string_view text);

// `text`, a database's, with `query` as its line 1: in place of the line's
// own query, or before it when it is a relation's header line (a database
// of relations alone). Its byte order mark and its line end stay, so that
// a query left as it was gives back the very text.
std::string withQueryLine(std::string_view query, std::string_view text);

// Warns when line 2 of the database holds a query too: only line 1 is read
// as the query, and line 2 would be passed over silently.
void warnAboutSecondLine(const Database& database, Warnings& warnings);

}  // namespace raeval
