#include "modelhost/postgres/pg_connection.h"

#include <libpq-fe.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string>
#include <utility>

#include "modelhost/core/model.h"

namespace modelhost::pg {

namespace {

constexpr std::string_view kUriPrefixes[] = {"postgresql://", "postgres://"};
constexpr std::string_view kConninfoPrefix = "postgres:";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsUri(std::string_view model) {
  for (std::string_view prefix : kUriPrefixes)
    if (StartsWith(model, prefix)) return true;
  return false;
}

// A target split into the pieces messages may show and the password they must not.
struct Parts {
  std::string shown;
  std::string password;
};

// A URI: the password of "user:password@" and a "password=" query parameter are left out.
Parts SplitUri(std::string_view uri) {
  Parts parts;
  const std::size_t scheme = uri.find("://") + 3;
  parts.shown = std::string(uri.substr(0, scheme));
  std::string_view rest = uri.substr(scheme);
  // libpq reads user credentials up to the first '@' before any '/'.
  const std::size_t stop = rest.find_first_of("@/");
  if (stop != std::string_view::npos && rest[stop] == '@') {
    const std::string_view userinfo = rest.substr(0, stop);
    const std::size_t colon = userinfo.find(':');
    parts.shown += userinfo.substr(0, colon);
    if (colon != std::string_view::npos) parts.password = std::string(userinfo.substr(colon + 1));
    parts.shown += '@';
    rest.remove_prefix(stop + 1);
  }
  const std::size_t query = rest.find('?');
  parts.shown += rest.substr(0, query);
  if (query == std::string_view::npos) return parts;
  std::string_view params = rest.substr(query + 1);
  char separator = '?';
  while (!params.empty()) {
    const std::size_t amp = params.find('&');
    const std::string_view param = params.substr(0, amp);
    params = amp == std::string_view::npos ? std::string_view() : params.substr(amp + 1);
    if (param.substr(0, param.find('=')) == "password") {
      if (param.find('=') != std::string_view::npos)
        parts.password = std::string(param.substr(param.find('=') + 1));
      continue;
    }
    parts.shown += separator;
    parts.shown += param;
    separator = '&';
  }
  return parts;
}

// A connection string of "keyword = value" pairs, values plain or in single quotes with
// backslash escapes, as libpq reads them: the password pair is left out. What cannot be read
// that way is not shown.
Parts SplitConninfo(std::string_view text) {
  Parts parts;
  parts.shown = std::string(kConninfoPrefix);
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  bool first = true;
  while (true) {
    skipBlanks();
    if (i == text.size()) break;
    const std::size_t start = i;
    while (i < text.size() && text[i] != '=' && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const std::string_view keyword = text.substr(start, i - start);
    skipBlanks();
    if (i == text.size() || text[i] != '=') {
      // A bare word is a database name only when it is all there is; anything else is malformed.
      if (first && i == text.size())
        parts.shown += keyword;
      else
        parts.shown += " …";
      break;
    }
    ++i;
    skipBlanks();
    const std::size_t valueStart = i;
    std::string value;
    bool closed = true;
    if (i < text.size() && text[i] == '\'') {
      closed = false;
      for (++i; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
          value += text[++i];
        } else if (text[i] == '\'') {
          ++i;
          closed = true;
          break;
        } else {
          value += text[i];
        }
      }
    } else {
      for (; i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        value += text[i];
      }
    }
    if (keyword == "password") {
      parts.password = closed ? value : std::string(text.substr(valueStart));
      if (!closed) break;
      continue;
    }
    if (!first) parts.shown += ' ';
    parts.shown += text.substr(start, i - start);
    first = false;
    if (!closed) break;
  }
  return parts;
}

Parts Split(const std::string& model) {
  if (IsUri(model)) return SplitUri(model);
  return SplitConninfo(std::string_view(model).substr(kConninfoPrefix.size()));
}

// libpq's message on one line, without a password it might quote. (A password of one to three
// characters would be found in every message: it is too short to be kept secret anyway.)
std::string Clean(std::string message, const std::string& password) {
  if (password.size() >= 4) {
    for (std::size_t at; (at = message.find(password)) != std::string::npos;)
      message.replace(at, password.size(), "(password)");
  }
  for (char& c : message)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  std::string out;
  for (char c : message)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

bool IsTarget(const std::string& model) { return IsUri(model) || StartsWith(model, kConninfoPrefix); }

std::string ConnectionString(const std::string& model) {
  return IsUri(model) ? model : model.substr(kConninfoPrefix.size());
}

std::string Displayed(const std::string& model) { return Split(model).shown; }
std::string PasswordIn(const std::string& model) { return Split(model).password; }

Result::~Result() { PQclear(m_result); }
int Result::Rows() const { return PQntuples(m_result); }
bool Result::IsNull(int row, int col) const { return PQgetisnull(m_result, row, col) != 0; }
std::string_view Result::Text(int row, int col) const {
  return {PQgetvalue(m_result, row, col), static_cast<std::size_t>(PQgetlength(m_result, row, col))};
}
std::uint32_t Result::Oid(int row, int col) const {
  const std::string_view text = Text(row, col);
  std::uint32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

Connection::Connection(const std::string& model, const Limits& limits) : m_limits(limits) {
  Parts parts = Split(model);
  m_where = std::move(parts.shown);
  m_password = std::move(parts.password);
  const std::string conninfo = ConnectionString(model);
  const std::string connectTimeout = std::to_string(limits.connectSeconds);
  // Keywords before dbname are defaults: what the target itself says overrides them.
  std::vector<const char*> keywords{"fallback_application_name"};
  std::vector<const char*> values{"quillet"};
  if (!std::getenv("PGCONNECT_TIMEOUT")) {
    keywords.push_back("connect_timeout");
    values.push_back(connectTimeout.c_str());
  }
  keywords.push_back("dbname");
  values.push_back(conninfo.c_str());
  // After dbname, so that it holds whatever the target says: texts are read as UTF-8.
  keywords.push_back("client_encoding");
  values.push_back("UTF8");
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  m_conn.reset(PQconnectdbParams(keywords.data(), values.data(), 1));
  if (!m_conn) throw ModelError(m_where + ": cannot connect: out of memory");
  if (PQstatus(m_conn.get()) != CONNECTION_OK) Fail("cannot connect", PQerrorMessage(m_conn.get()));
  if (PQserverVersion(m_conn.get()) < 120000)
    Fail("cannot read the catalogue", "the server is version " +
                                          std::to_string(PQserverVersion(m_conn.get()) / 10000) +
                                          "; version 12 or later is needed");
  Query("the transaction", "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  // Names are printed schema-qualified and the same whatever the user's own search path; the
  // sorts of a large catalogue stay in memory.
  Query("the settings",
        "SELECT set_config('statement_timeout', $1, true), set_config('lock_timeout', $2, true), "
        "set_config('search_path', 'pg_catalog', true), set_config('work_mem', '64MB', true)",
        {std::to_string(limits.statementSeconds * 1000), std::to_string(limits.lockSeconds * 1000)});
}

Connection::~Connection() = default;

void Connection::Finish::operator()(pg_conn* conn) const { PQfinish(conn); }

std::string Connection::Database() const { return PQdb(m_conn.get()); }

void Connection::Fail(const std::string& doing, const std::string& reason) const {
  throw ModelError(m_where + ": " + doing + ": " + Clean(reason, m_password));
}

Result Connection::Query(const char* what, const char* sql, const std::vector<std::string>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const std::string& p : params) values.push_back(p.c_str());
  pg_result* raw = PQexecParams(m_conn.get(), sql, static_cast<int>(values.size()), nullptr, values.data(),
                                nullptr, nullptr, 0);
  Result result(raw);
  const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
  if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) return result;
  const char* state = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
  const char* primary = raw ? PQresultErrorField(raw, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  const std::string reason = primary ? primary : PQerrorMessage(m_conn.get());
  const std::string code = state ? state : "";
  const std::string reading = std::string("reading ") + what;
  if (code == "42501") Fail("the server refused " + reading, reason);
  if (code == "57014")
    Fail(reading,
         "it took longer than the time limit of " + std::to_string(m_limits.statementSeconds) + " s");
  if (code == "55P03")
    Fail(reading,
         "another session held a lock on it longer than " + std::to_string(m_limits.lockSeconds) + " s");
  Fail(reading + " failed", reason);
}

}  // namespace modelhost::pg
