#include <libpq-fe.h>

#include <mutex>
#include <vector>

#include "storage.h"

namespace fennel::service {
namespace {

constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS pulse_counts (
  day TEXT NOT NULL, key TEXT NOT NULL, count BIGINT NOT NULL,
  PRIMARY KEY (day, key));
CREATE TABLE IF NOT EXISTS shares (
  id TEXT PRIMARY KEY, title TEXT NOT NULL, fountain TEXT NOT NULL, sidecar TEXT NOT NULL,
  created_ms BIGINT NOT NULL, expires_ms BIGINT NOT NULL, revoked BOOLEAN NOT NULL DEFAULT FALSE);
)";

// Any fixed number: several processes starting at once create the schema one at a time.
constexpr const char* kSchemaLock = "SELECT pg_advisory_lock(7401531)";
constexpr const char* kSchemaUnlock = "SELECT pg_advisory_unlock(7401531)";

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

class PostgresStorage final : public Storage {
 public:
  explicit PostgresStorage(const std::string& url) : url_(url) {
    connect();
    run(kSchemaLock, {});
    run(kSchema, {});
    run(kSchemaUnlock, {});
  }
  ~PostgresStorage() override { PQfinish(connection_); }

  void add_pulse(std::string_view day, std::span<const std::string> keys) override {
    // One statement counts the day and every key, so the pulse is counted whole or not at all.
    std::string sql =
        "INSERT INTO pulse_counts (day, key, count) SELECT $1, k, 1 FROM unnest($2::text[]) AS k "
        "ON CONFLICT (day, key) DO UPDATE SET count = pulse_counts.count + 1";
    std::string array = "{\"\"";
    for (const std::string& key : keys) array += ",\"" + key + "\"";  // keys are [a-z0-9.:-]
    array += "}";
    run(sql.c_str(), {std::string(day), array});
  }

  std::vector<PulseCount> pulse_counts(std::string_view first_day,
                                       std::string_view last_day) override {
    const Result result =
        run("SELECT day, key, count FROM pulse_counts WHERE day >= $1 AND day <= $2",
            {std::string(first_day), std::string(last_day)});
    std::vector<PulseCount> counts;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
      counts.push_back({PQgetvalue(result.get(), row, 0), PQgetvalue(result.get(), row, 1),
                        std::stoll(PQgetvalue(result.get(), row, 2))});
    }
    return counts;
  }

  bool add_share(std::string_view id, const StoredShare& share) override {
    const Result result =
        run("INSERT INTO shares (id, title, fountain, sidecar, created_ms, expires_ms) "
            "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (id) DO NOTHING",
            {std::string(id), share.title, share.fountain, share.sidecar,
             std::to_string(share.created_ms), std::to_string(share.expires_ms)});
    return std::string_view(PQcmdTuples(result.get())) == "1";
  }

  std::optional<StoredShare> share(std::string_view id) override {
    const Result result =
        run("SELECT title, fountain, sidecar, created_ms, expires_ms, revoked FROM shares "
            "WHERE id = $1",
            {std::string(id)});
    if (PQntuples(result.get()) == 0) return std::nullopt;
    return StoredShare{PQgetvalue(result.get(), 0, 0),
                       PQgetvalue(result.get(), 0, 1),
                       PQgetvalue(result.get(), 0, 2),
                       std::stoll(PQgetvalue(result.get(), 0, 3)),
                       std::stoll(PQgetvalue(result.get(), 0, 4)),
                       std::string_view(PQgetvalue(result.get(), 0, 5)) == "t"};
  }

  bool revoke_share(std::string_view id) override {
    const Result result = run(
        "UPDATE shares SET revoked = TRUE, title = '', fountain = '', sidecar = '{}' WHERE id = $1",
        {std::string(id)});
    return std::string_view(PQcmdTuples(result.get())) == "1";
  }

  void forget_expired(std::int64_t now_ms) override {
    run("UPDATE shares SET title = '', fountain = '', sidecar = '{}' "
        "WHERE expires_ms <= $1 AND (fountain <> '' OR title <> '')",
        {std::to_string(now_ms)});
  }

 private:
  void connect() {
    connection_ = PQconnectdb(url_.c_str());
    if (PQstatus(connection_) != CONNECTION_OK) {
      const std::string message = PQerrorMessage(connection_);
      PQfinish(connection_);
      connection_ = nullptr;
      throw StorageError("cannot connect to PostgreSQL: " + first_line(message));
    }
    // "already exists, skipping" and the like are not for the service's output.
    PQsetNoticeProcessor(
        connection_, [](void*, const char*) {}, nullptr);
  }

  static std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

  // Runs one statement with text parameters; a lost connection is opened again once.
  Result run(const char* sql, const std::vector<std::string>& parameters) {
    std::vector<const char*> values;
    for (const std::string& parameter : parameters) values.push_back(parameter.c_str());
    std::lock_guard lock(mutex_);
    for (int attempt = 0;; ++attempt) {
      if (connection_ == nullptr || PQstatus(connection_) != CONNECTION_OK) {
        if (connection_ != nullptr) PQreset(connection_);
        if (connection_ == nullptr || PQstatus(connection_) != CONNECTION_OK) {
          if (attempt > 0) throw StorageError("PostgreSQL connection lost");
          continue;
        }
      }
      Result result(parameters.empty()
                        ? PQexec(connection_, sql)
                        : PQexecParams(connection_, sql, static_cast<int>(values.size()), nullptr,
                                       values.data(), nullptr, nullptr, 0),
                    &PQclear);
      const ExecStatusType status = PQresultStatus(result.get());
      if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
      if (PQstatus(connection_) != CONNECTION_OK && attempt == 0) continue;
      throw StorageError("PostgreSQL: " + first_line(PQresultErrorMessage(result.get())));
    }
  }

  std::string url_;
  std::mutex mutex_;
  PGconn* connection_ = nullptr;
};

}  // namespace

std::unique_ptr<Storage> open_postgres_storage(const std::string& url) {
  return std::make_unique<PostgresStorage>(url);
}

}  // namespace fennel::service
