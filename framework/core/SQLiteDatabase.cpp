/*
 * Opens an SQLite file under restrictive settings and steps queries through its rows. The database
 * and its record sets share one Connection, and the last of them to let go closes the handle.
 * OpenReadOnly configures the connection, then runs a probe query through the same Select and Next
 * that callers use. While stepping, a record set lends its counter to the connection, where the
 * progress handler charges it against the limit. Failures to open or prepare are reported by the
 * database, failures while stepping by the record set.
 */
#include "framework/core/SQLiteDatabase.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <utility>

#include "framework/core/CaseBlind.h"

namespace fw {

namespace {

// The progress handler is called every this many instructions.
constexpr int kInstructionsPerCall = 1000;

sqlite3_stmt* Stmt(void* s) { return static_cast<sqlite3_stmt*>(s); }

}  // namespace

struct SQLiteDatabase::RecordSet::Connection {
  sqlite3* db = nullptr;
  // The budget of the record set being stepped, in calls of the handler.
  int64_t* used = nullptr;
  // Zero means no limit, as Progress then never interrupts.
  int64_t limitCalls = 0;

  // Record sets hold the connection too, so this runs only after their statements are finalized.
  // It also releases the handle SQLite can leave behind after a failed open.
  ~Connection() {
    if (db) sqlite3_close_v2(db);
  }

  // A nonzero return makes SQLite abandon the running statement, which Next sees as a failed step.
  static int Progress(void* self) {
    auto* c = static_cast<Connection*>(self);
    if (!c->used || c->limitCalls <= 0) return 0;
    return ++*c->used > c->limitCalls ? 1 : 0;
  }
};

// --- RecordSet -----------------------------------------------------------------

SQLiteDatabase::RecordSet::RecordSet(std::shared_ptr<Connection> connection, void* statement)
    : connection_(std::move(connection)), statement_(statement) {}

// The body runs before connection_ is released, so the statement is finalized while its handle is
// still open.
SQLiteDatabase::RecordSet::~RecordSet() { sqlite3_finalize(Stmt(statement_)); }

bool SQLiteDatabase::RecordSet::Next() {
  // Stepping a finished statement again would restart the query from its first row, so both ends
  // are final.
  if (failed_ || done_) return false;
  // Several record sets can share the connection, so each lends its own counter just for the step.
  // Clearing it afterwards keeps the connection from pointing into a destroyed record set.
  connection_->used = &budgetUsed_;
  const int rc = sqlite3_step(Stmt(statement_));
  connection_->used = nullptr;
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) {
    done_ = true;
    return false;
  }
  failed_ = true;
  // Copied at once, because the next call on the shared connection may replace SQLite's message.
  error_ = sqlite3_errmsg(connection_->db);
  return false;
}

int SQLiteDatabase::RecordSet::ColumnCount() const { return sqlite3_column_count(Stmt(statement_)); }

std::string SQLiteDatabase::RecordSet::ColumnName(int column) const {
  if (column < 0 || column >= ColumnCount()) return std::string();
  const char* name = sqlite3_column_name(Stmt(statement_), column);
  return name ? std::string(name) : std::string();
}

int SQLiteDatabase::RecordSet::ColumnIndex(std::string_view name) const {
  const int n = ColumnCount();
  for (int c = 0; c < n; ++c) {
    const char* column = sqlite3_column_name(Stmt(statement_), c);
    if (column && SameCaseBlind(name, column)) return c;
  }
  return -1;
}

bool SQLiteDatabase::RecordSet::Has(int column) const {
  // The data count is 0 while no row is current, so reads before the first Next() also give Null,
  // 0 or empty.
  return !failed_ && !done_ && column >= 0 && column < sqlite3_data_count(Stmt(statement_));
}

SQLiteDatabase::ValueType SQLiteDatabase::RecordSet::Type(int column) const {
  if (!Has(column)) return ValueType::Null;
  // Ask for the type before reading the value: SQLite leaves it undefined once a read has
  // converted the column.
  switch (sqlite3_column_type(Stmt(statement_), column)) {
    case SQLITE_INTEGER: return ValueType::Integer;
    case SQLITE_FLOAT: return ValueType::Real;
    case SQLITE_TEXT: return ValueType::Text;
    case SQLITE_BLOB: return ValueType::Blob;
    default: return ValueType::Null;
  }
}

int64_t SQLiteDatabase::RecordSet::Int64(int column) const {
  return Has(column) ? sqlite3_column_int64(Stmt(statement_), column) : 0;
}

double SQLiteDatabase::RecordSet::Real(int column) const {
  return Has(column) ? sqlite3_column_double(Stmt(statement_), column) : 0.0;
}

std::string_view SQLiteDatabase::RecordSet::Text(int column) const {
  if (!Has(column)) return {};
  const auto* text = sqlite3_column_text(Stmt(statement_), column);
  // The length is asked after the text, since fetching the text may convert the value and change
  // its size. Using it keeps zero bytes inside the text.
  const int bytes = sqlite3_column_bytes(Stmt(statement_), column);
  return text && bytes > 0 ? std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes))
                           : std::string_view();
}

std::string_view SQLiteDatabase::RecordSet::Blob(int column) const {
  if (!Has(column)) return {};
  const void* blob = sqlite3_column_blob(Stmt(statement_), column);
  const int bytes = sqlite3_column_bytes(Stmt(statement_), column);
  return blob && bytes > 0 ? std::string_view(static_cast<const char*>(blob), static_cast<size_t>(bytes))
                           : std::string_view();
}

// --- SQLiteDatabase ----------------------------------------------------------------

SQLiteDatabase::SQLiteDatabase() = default;
SQLiteDatabase::~SQLiteDatabase() = default;

bool SQLiteDatabase::OpenReadOnly(const std::string& path) {
  Close();
  error_.clear();
  // Opening a FIFO or a device would block or never end; only a regular
  // file (links followed) is a database here.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error_ = "no such file: " + path;
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error_ = "not a regular file: " + path;
    return false;
  }

  // Held by the shared pointer from the start, so every early return closes the handle. NOMUTEX
  // leaves out SQLite's locking: the database and its record sets must not be used from two
  // threads at once.
  auto connection = std::make_shared<RecordSet::Connection>();
  // A plain path, not a URI: no file name can turn on options of its own.
  const int rc = sqlite3_open_v2(path.c_str(), &connection->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // Without a handle, as when memory runs out, only the result code can supply a message.
    error_ = connection->db ? sqlite3_errmsg(connection->db) : sqlite3_errstr(rc);
    return false;
  }
  sqlite3* db = connection->db;
  sqlite3_extended_result_codes(db, 1);
  int ignored = 0;
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &ignored);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &ignored);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &ignored);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &ignored);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &ignored);
  // SQLite counts ATTACH as a read-only statement, so Select's check would let it pass; this limit
  // makes it fail.
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_progress_handler(db, kInstructionsPerCall, &RecordSet::Connection::Progress, connection.get());
  // Rounds up, so a small limit does not become 0, which would mean none: 1 gives 1 call, 2500
  // gives 3.
  connection->limitCalls = (instructionLimit_ + kInstructionsPerCall - 1) / kInstructionsPerCall;
  connection_ = std::move(connection);

  // The header and the schema are only read by the first query: a file that
  // is no database fails here rather than at its first select.
  auto probe = Select("SELECT count(*) FROM sqlite_master");
  // A null probe has already left its reason in error_; a failed step left it in the record set,
  // so it is copied before the probe goes.
  if (!probe || (!probe->Next() && probe->Failed())) {
    if (probe) error_ = probe->ErrorMessage();
    probe.reset();
    Close();
    return false;
  }
  return true;
}

void SQLiteDatabase::Close() { connection_.reset(); }

bool SQLiteDatabase::IsOpen() const { return connection_ != nullptr; }

void SQLiteDatabase::SetInstructionLimit(int64_t instructions) {
  instructionLimit_ = instructions < 0 ? 0 : instructions;
  // The limit sits on the shared connection, so a change also reaches record sets already being
  // stepped, and what they have used still counts.
  if (connection_)
    connection_->limitCalls = (instructionLimit_ + kInstructionsPerCall - 1) / kInstructionsPerCall;
}

std::unique_ptr<SQLiteDatabase::RecordSet> SQLiteDatabase::Select(const std::string& sql) {
  if (!connection_) {
    error_ = "the database is not open";
    return nullptr;
  }
  sqlite3_stmt* statement = nullptr;
  const int rc = sqlite3_prepare_v2(connection_->db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
  // Empty text or a lone comment prepares without error but yields no statement.
  if (rc != SQLITE_OK || !statement) {
    error_ = rc != SQLITE_OK ? sqlite3_errmsg(connection_->db) : "not a query";
    sqlite3_finalize(statement);
    return nullptr;
  }
  // Only queries: nothing read here may change a file.
  if (!sqlite3_stmt_readonly(statement)) {
    error_ = "not a query";
    sqlite3_finalize(statement);
    return nullptr;
  }
  return std::unique_ptr<RecordSet>(new RecordSet(connection_, statement));
}

}  // namespace fw
