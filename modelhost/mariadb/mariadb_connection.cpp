#include "modelhost/mariadb/mariadb_connection.h"

#include <errmsg.h>
#include <mysql.h>

#include <charconv>
#include <utility>

#include "modelhost/core/model.h"

namespace modelhost::mariadb {

namespace {

constexpr std::string_view kSchemes[] = {"mariadb://", "mysql://"};

// Returns the scheme the target starts with, or an empty view, which IsTarget reads as "not a
// target".
std::string_view SchemeOf(std::string_view model) {
  for (std::string_view scheme : kSchemes)
    if (model.substr(0, scheme.size()) == scheme) return scheme;
  return {};
}

// A target split at its parts: what comes before the path (user and host), the path and the query.
struct Pieces {
  std::string_view scheme, userinfo, hostport, path, query;
  bool hasUser = false, hasPath = false, hasQuery = false;
};

Pieces Split(std::string_view model) {
  Pieces p;
  p.scheme = SchemeOf(model);
  // With no known scheme, rest is the whole target.
  std::string_view rest = model.substr(p.scheme.size());
  // The query is cut off first, so a '/' or '@' inside it (as in "?socket=/tmp/s") never moves the
  // path or user split.
  const std::size_t queryAt = rest.find('?');
  if (queryAt != std::string_view::npos) {
    p.query = rest.substr(queryAt + 1);
    p.hasQuery = true;
    rest = rest.substr(0, queryAt);
  }
  // Only the first '/' ends the authority: the path keeps any later slashes, which ParseTarget
  // then refuses.
  const std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) {
    p.path = rest.substr(slash + 1);
    p.hasPath = true;
  }
  // The user part ends at the last '@' of the authority: a user name may be written with one.
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    p.userinfo = authority.substr(0, at);
    p.hasUser = true;
    authority.remove_prefix(at + 1);
  }
  p.hostport = authority;
  return p;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX escapes decoded; false for a malformed escape.
bool Decode(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' too near the end gets -1 here, so "%4" at the end of the text fails rather than
    // reading past it.
    const int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    const int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) return false;
    // For example "%40" gives 4 * 16 + 0 = 64.
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

}  // namespace

bool IsTarget(const std::string& model) { return !SchemeOf(model).empty(); }

std::string Displayed(const std::string& model) {
  const Pieces p = Split(model);
  std::string shown(p.scheme);
  if (p.hasUser) {
    // Only the text before ':' is shown, so "u:secret@h" is shown as "u@h".
    shown += p.userinfo.substr(0, p.userinfo.find(':'));
    shown += '@';
  }
  shown += p.hostport;
  if (p.hasPath) {
    shown += '/';
    shown += p.path;
  }
  if (!p.hasQuery) return shown;
  char separator = '?';
  std::string_view params = p.query;
  while (!params.empty()) {
    const std::size_t amp = params.find('&');
    const std::string_view param = params.substr(0, amp);
    params = amp == std::string_view::npos ? std::string_view() : params.substr(amp + 1);
    // Every password parameter is dropped; separator changes only after a kept parameter, so
    // "?password=x&socket=/s" is shown as "?socket=/s".
    if (param.substr(0, param.find('=')) == "password") continue;
    shown += separator;
    shown += param;
    separator = '&';
  }
  return shown;
}

Target ParseTarget(const std::string& model) {
  const std::string where = Displayed(model);
  // refuse always throws, so no call to it returns.
  const auto refuse = [&](const std::string& why) -> void { throw ModelError(where + ": " + why); };
  const Pieces p = Split(model);
  const auto decode = [&](std::string_view text, const char* part, std::string& out) {
    if (!Decode(text, out)) refuse(std::string("the ") + part + " has a malformed %-escape");
  };
  const std::string kPasswordHere =
      "a password is not taken from the command line: give it in the [client] group of ~/.my.cnf or in "
      "MYSQL_PWD";
  Target target;
  if (p.hasUser) {
    // Any ':' in the user part is refused, even one followed by nothing.
    if (p.userinfo.find(':') != std::string_view::npos) refuse(kPasswordHere);
    decode(p.userinfo, "user name", target.user);
  }
  std::string_view host = p.hostport;
  std::string_view port;
  bool hasPort = false;
  // A bracketed host may hold colons itself: "[::1]:3307" gives host "::1" and port "3307", and
  // anything after ']' other than ':' is refused.
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) refuse("the host's '[' is not closed");
    std::string_view after = host.substr(close + 1);
    host = host.substr(1, close - 1);
    if (!after.empty() && after.front() != ':')
      refuse("the host is followed by '" + std::string(after) + "'");
    hasPort = !after.empty();
    if (hasPort) port = after.substr(1);
  } else if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    hasPort = true;
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  decode(host, "host", target.host);
  if (hasPort) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The whole port must parse: "3306x" stops early, "70000" is out of range, and both are
    // refused.
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
      refuse("the port must be a number from 1 to 65535, not '" + std::string(port) + "'");
    target.port = value;
  }
  if (p.path.find('/') != std::string_view::npos) refuse("the database name may not contain '/'");
  decode(p.path, "database name", target.database);
  std::string_view params = p.query;
  // Each parameter must be socket=PATH; a repeated socket replaces the earlier one.
  while (p.hasQuery && !params.empty()) {
    const std::size_t amp = params.find('&');
    const std::string_view param = params.substr(0, amp);
    params = amp == std::string_view::npos ? std::string_view() : params.substr(amp + 1);
    const std::size_t eq = param.find('=');
    const std::string_view name = param.substr(0, eq);
    if (name == "password") refuse(kPasswordHere);
    if (name != "socket" || eq == std::string_view::npos)
      refuse("unknown parameter '" + std::string(name) + "' (only socket=PATH is read)");
    decode(param.substr(eq + 1), "socket", target.socket);
  }
  return target;
}

Rows::Rows(Connection& connection, const char* what, st_mysql_res* result)
    : m_connection(connection), m_what(what), m_result(result) {}

Rows::~Rows() { mysql_free_result(m_result); }

bool Rows::Next() {
  // A null row means either the end or an error; only a nonzero mysql_errno turns it into a
  // failure.
  m_row = mysql_fetch_row(m_result);
  if (m_row) {
    m_lengths = mysql_fetch_lengths(m_result);
    return true;
  }
  if (mysql_errno(m_connection.m_mysql.get()) != 0) m_connection.Fail(std::string("reading ") + m_what);
  return false;
}

std::string_view Rows::Text(int col) const {
  // A NULL column is returned as an empty view, the same as an empty string.
  return m_row[col] ? std::string_view(m_row[col], m_lengths[col]) : std::string_view();
}

void Connection::Close::operator()(st_mysql* mysql) const { mysql_close(mysql); }

Connection::Connection(const std::string& model, const Limits& limits)
    : m_limits(limits), m_target(ParseTarget(model)), m_where(Displayed(model)) {
  // mysql_init(nullptr) allocates the handle, and returns null only when that allocation fails.
  m_mysql.reset(mysql_init(nullptr));
  if (!m_mysql) throw ModelError(m_where + ": cannot connect: out of memory");
  MYSQL* mysql = m_mysql.get();
  // The write timeout below uses readSeconds as well.
  const unsigned connectTimeout = static_cast<unsigned>(limits.connectSeconds);
  const unsigned readTimeout = static_cast<unsigned>(limits.readSeconds);
  // The [client] group of the option files (~/.my.cnf among them) supplies what the target leaves
  // out, the password first of all; MYSQL_PWD is read by the library when they give none.
  mysql_optionsv(mysql, MYSQL_READ_DEFAULT_GROUP, "client");
  mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
  mysql_optionsv(mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
  mysql_optionsv(mysql, MYSQL_OPT_WRITE_TIMEOUT, &readTimeout);
  mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  mysql_optionsv(mysql, MYSQL_OPT_CONNECT_ATTR_ADD, "program_name", "quillet");
  // With a socket given, the socket protocol is forced, so the connection is not made over TCP to
  // a host.
  if (!m_target.socket.empty()) {
    const mysql_protocol_type protocol = MYSQL_PROTOCOL_SOCKET;
    mysql_optionsv(mysql, MYSQL_OPT_PROTOCOL, &protocol);
  }
  // Empty fields are passed as null so the library falls back to the option files and its
  // defaults.
  const auto orNull = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
  // The password is always null here, so it can come only from the option files or MYSQL_PWD.
  if (!mysql_real_connect(mysql, orNull(m_target.host), orNull(m_target.user), nullptr,
                          orNull(m_target.database), m_target.port, orNull(m_target.socket), 0))
    Fail("cannot connect");
  // lock_wait_timeout bounds how long a query waits for a metadata lock.
  Execute("the session settings", "SET SESSION lock_wait_timeout = " + std::to_string(limits.lockSeconds));
  // READ ONLY is set before the transaction starts so that it applies to it; the consistent
  // snapshot makes all later queries read the same data.
  Execute("the transaction", "SET SESSION TRANSACTION READ ONLY");
  Execute("the transaction", "START TRANSACTION WITH CONSISTENT SNAPSHOT");
}

Connection::~Connection() = default;

ServerKind Connection::Server() const {
  MYSQL* mysql = m_mysql.get();
  return {std::string_view(mysql_get_server_info(mysql)).find("MariaDB") != std::string_view::npos,
          mysql_get_server_version(mysql)};
}

void Connection::Fail(const std::string& doing) const {
  MYSQL* mysql = m_mysql.get();
  const unsigned code = mysql_errno(mysql);
  std::string reason = mysql_error(mysql);
  // These two codes get a hint, since a read timeout shows up as a lost server.
  if (code == CR_SERVER_LOST || code == CR_SERVER_GONE_ERROR)
    reason += " (the server went away, or an answer took longer than " +
              std::to_string(m_limits.readSeconds) + " s)";
  throw ModelError(m_where + ": " + doing + ": " + reason);
}

void Connection::Execute(const char* what, const std::string& sql) {
  if (mysql_real_query(m_mysql.get(), sql.data(), sql.size()) != 0) Fail(std::string("setting up ") + what);
}

Rows Connection::Query(const char* what, const std::string& sql) {
  if (mysql_real_query(m_mysql.get(), sql.data(), sql.size()) != 0) Fail(std::string("reading ") + what);
  // mysql_use_result fetches rows from the server as Next asks for them instead of holding the
  // whole result in memory.
  st_mysql_res* result = mysql_use_result(m_mysql.get());
  if (!result) Fail(std::string("reading ") + what);
  return Rows(*this, what, result);
}

std::string Connection::Literal(std::string_view text) {
  // Room for the worst case, where every byte is escaped, plus two quotes and the terminator the
  // library writes: "it's" (4 bytes) gets 11.
  std::string out(text.size() * 2 + 3, '\0');
  out[0] = '\'';
  const unsigned long n = mysql_real_escape_string(m_mysql.get(), out.data() + 1, text.data(), text.size());
  // n counts the escaped bytes after the opening quote: "it's" escapes to "it\'s" (n = 5), cut to
  // 6 chars, then 7 with the closing quote.
  out.resize(n + 1);
  out += '\'';
  return out;
}

}  // namespace modelhost::mariadb
