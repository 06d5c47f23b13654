#pragma once
// An SQLite database file opened for reading only, with its record sets
// (prepared statements stepped forward through their rows).
//
// The files read here come from a device and are not trusted: the
// connection is read-only, defensive, takes no extensions, trusts nothing
// in the schema (no triggers, no views, no functions with side effects
// called from it), and every statement can be held to an instruction
// budget so that no file makes a query run for ever. A database in WAL mode
// is read with the changes of its -wal file, when that lies beside it.
//
// A record set holds its connection: closing the database, or dropping it,
// while a record set is still in use leaves that record set working.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace fw {

class SQLiteDatabase {
 public:
  enum class ValueType { Null, Integer, Real, Text, Blob };

  class RecordSet {
   public:
    ~RecordSet();
    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    // Moves to the next row (the first on the first call). False at the end
    // and after a failure; Failed() tells them apart.
    bool Next();
    bool Failed() const { return failed_; }
    // SQLite's words for the failure ("database disk image is malformed").
    const std::string& ErrorMessage() const { return error_; }

    int ColumnCount() const;
    std::string ColumnName(int column) const;
    // The column of that name, letter case ignored; -1 when there is none.
    int ColumnIndex(std::string_view name) const;

    // The current row's values. A column outside the row reads as Null.
    // Numbers convert as SQLite converts them (a text "12" is 12, a real
    // drops its fraction as an integer, NULL is 0 or empty).
    ValueType Type(int column) const;
    int64_t Int64(int column) const;
    double Real(int column) const;
    // Valid until the next call of Next().
    std::string_view Text(int column) const;
    std::string_view Blob(int column) const;

   private:
    friend class SQLiteDatabase;
    struct Connection;
    RecordSet(std::shared_ptr<Connection> connection, void* statement);
    bool Has(int column) const;

    std::shared_ptr<Connection> connection_;
    void* statement_;  // sqlite3_stmt
    int64_t budgetUsed_ = 0;
    bool failed_ = false, done_ = false;
    std::string error_;
  };

  SQLiteDatabase();
  ~SQLiteDatabase();
  SQLiteDatabase(const SQLiteDatabase&) = delete;
  SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

  // Opens the file at path for reading. False, with ErrorMessage() saying
  // why, when there is no such file or it is not an SQLite database; a
  // database open before is closed first.
  bool OpenReadOnly(const std::string& path);
  void Close();
  bool IsOpen() const;
  const std::string& ErrorMessage() const { return error_; }

  // At most this many virtual-machine instructions (counted in steps of a
  // thousand) for each record set, from its first row to its last; a
  // record set past it fails ("interrupted"). 0, the default, sets none.
  void SetInstructionLimit(int64_t instructions);

  // A record set of the query, positioned before its first row; nil, with
  // ErrorMessage() saying why, when the text is not a query of this
  // database (no such table, no such column) or the database is not open.
  std::unique_ptr<RecordSet> Select(const std::string& sql);

 private:
  std::shared_ptr<RecordSet::Connection> connection_;
  std::string error_;
  int64_t instructionLimit_ = 0;
};

}  // namespace fw
