#include "lumo/sql/lumo_sql_dsn.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "ycommon/yutils.h"

namespace Lumo::Sql {

namespace {

using std::string_view;

constexpr size_t kNone = string_view::npos;
constexpr string_view kSecretSettings[] = {
    "password", "pwd", "sslpassword", "accesstoken", "keystoresecret", "oauth_client_secret"};

size_t find_any(string_view text, string_view bytes, size_t start) {
  return std::min(text.find_first_of(bytes, start), text.size());
}

size_t skip_any(string_view text, string_view bytes, size_t start) {
  return std::min(text.find_first_not_of(bytes, start), text.size());
}

string_view slice(string_view text, size_t start, size_t end) {
  return text.substr(start, end - start);
}

void note_secret(CleanDsn& dsn, string_view written, const std::string& read) {
  if (!written.empty()) dsn.secrets.emplace_back(written);
  if (!read.empty() && read != written) dsn.secrets.push_back(read);
}

// Drops each `escape`, but not the byte after it.
std::string unescape(string_view text, char escape) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == escape && ++i == text.size()) break;
    plain += text[i];
  }
  return plain;
}

std::string percent_decode(string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t byte = 0;
    const bool encoded = text[i] == '%' && i + 2 < text.size() &&
                         std::from_chars(&text[i + 1], &text[i + 2] + 1, byte, 16).ptr == &text[i + 2] + 1;
    plain += encoded ? static_cast<char>(byte) : text[i];
    if (encoded) i += 2;
  }
  return plain;
}

// A value goes on over a doubled semicolon, and over any between braces, where a doubled brace is literal.
size_t end_of_pdo_value(string_view text, size_t start) {
  const auto undoubled = [&](string_view byte, size_t from) {
    size_t found = find_any(text, byte, from);
    while (found + 1 < text.size() && text[found + 1] == byte[0]) found = find_any(text, byte, found + 2);
    return found;
  };
  return undoubled(";", text.substr(start).starts_with('{') ? undoubled("}", start) : start);
}

void clean_elements(CleanDsn& dsn, string_view text) {
  string_view separator;
  for (size_t start = 0; start <= text.size();) {
    const size_t equals = find_any(text, "=;", start);
    size_t end = find_any(text, ";", equals);
    if (equals < end && is_secret_setting(YUtils::trim(slice(text, start, equals)))) {
      const size_t value_start = skip_any(text, YUtils::kWhitespace, equals + 1);
      end = end_of_pdo_value(text, value_start);
      const string_view value = slice(text, value_start, end);
      const bool braced = value.starts_with('{');
      note_secret(dsn, value, unescape(value.substr(braced ? 1 : 0), braced ? '}' : ';'));
    } else {
      dsn.text.append(separator).append(slice(text, start, end));
      separator = ";";
    }
    start = end + 1;
  }
}

// Reads a list of settings as PostgreSQL's client library does.
class SettingsReader {
 public:
  struct Setting {
    // Empty for a word that has no equals sign.
    string_view key;
    // Without its quotes.
    string_view value;
    size_t end;
  };

  SettingsReader(string_view text, string_view separators)
      : text_(text), separators_(separators), key_ends_(std::string(separators) + '=') {}

  // `start` must be at a byte that is no separator.
  Setting read(size_t start) const {
    const auto [key, after_equals] = read_key(start);
    if (after_equals == kNone) return {{}, {}, start + key.size()};

    const size_t value = skip_any(text_, YUtils::kWhitespace, after_equals);
    // In "user= password=x" the user is meant to be empty, whatever the library makes of it.
    const auto [next_key, next_value] = read_key(value);
    if (next_value != kNone && is_secret_setting(next_key)) return {key, {}, after_equals};

    if (text_.substr(value).starts_with('\'')) {
      const size_t quote = find_unescaped("'", value + 1);
      if (quote < text_.size()) return {key, slice(text_, value + 1, quote), quote + 1};
      if (is_secret_setting(key)) return {key, text_.substr(value + 1), quote};
    }
    const size_t end = find_unescaped(separators_, value);
    return {key, slice(text_, value, end), end};
  }

 private:
  std::pair<string_view, size_t> read_key(size_t start) const {
    const size_t end = find_any(text_, key_ends_, start);
    const size_t equals = skip_any(text_, YUtils::kWhitespace, end);
    return {slice(text_, start, end), text_.substr(equals).starts_with('=') ? equals + 1 : kNone};
  }

  size_t find_unescaped(string_view bytes, size_t position) const {
    while (position < text_.size() && bytes.find(text_[position]) == kNone) {
      position += text_[position] == '\\' ? 2 : 1;
    }
    return std::min(position, text_.size());
  }

  string_view text_;
  string_view separators_;
  std::string key_ends_;
};

void clean_settings(CleanDsn& dsn, string_view text, string_view separators) {
  const SettingsReader reader(text, separators);
  size_t position = skip_any(text, separators, 0);
  dsn.text += text.substr(0, position);
  bool kept_any = false;
  bool in_secret = false;
  for (size_t start = 0; (start = skip_any(text, separators, position)) < text.size();) {
    const auto [key, value, end] = reader.read(start);
    // Loose words after a password are taken for the rest of it.
    if (!key.empty()) in_secret = is_secret_setting(key);
    if (in_secret) {
      note_secret(dsn, value, unescape(value, '\\'));
    } else {
      dsn.text += slice(text, kept_any ? position : start, end);
      kept_any = true;
    }
    position = end;
  }
  if (kept_any) dsn.text += text.substr(position);
}

std::string without_secret_parameters(CleanDsn& dsn, string_view uri) {
  size_t start = find_any(uri, "?", 0);
  std::string kept(uri.substr(0, start));
  bool query_mark_owed = false;
  while (start < uri.size()) {
    const size_t equals = find_any(uri, "=?&", start + 1);
    const bool secret = uri.substr(equals).starts_with('=') &&
                        is_secret_setting(percent_decode(slice(uri, start + 1, equals)));
    const size_t end = find_any(uri, secret ? "&" : "?&", equals);
    if (secret) {
      note_secret(dsn, slice(uri, equals + 1, end), percent_decode(slice(uri, equals + 1, end)));
      query_mark_owed |= uri[start] == '?';
    } else {
      kept += std::exchange(query_mark_owed, false) ? '?' : uri[start];
      kept += slice(uri, start + 1, end);
    }
    start = end;
  }
  return kept;
}

void clean_uri(CleanDsn& dsn, string_view whole) {
  const std::string kept = without_secret_parameters(dsn, whole);
  const string_view uri = kept;
  const size_t user = uri.find("//") + 2;
  const size_t colon = uri.find(':', user);
  size_t at = uri.find('@', user);
  // A slash and a question mark alone do not make a query: a password may have both.
  const bool at_is_in_query = uri.find('=', uri.find('?', find_any(uri, "/", user))) < at;
  if (at != kNone) at = uri.rfind('@', find_any(uri, "/?", at));
  if (at == kNone || at_is_in_query || colon > at) {
    dsn.text += uri;
    return;
  }
  note_secret(dsn, slice(uri, colon + 1, at), percent_decode(slice(uri, colon + 1, at)));
  dsn.text.append(uri.substr(0, colon)).append(uri.substr(at));
}

bool is_uri(string_view text) {
  return text.starts_with("postgresql://") || text.starts_with("postgres://");
}

}  // namespace

bool is_secret_setting(string_view key) {
  return std::ranges::any_of(kSecretSettings,
                             [&](string_view secret) { return YUtils::equals_ignore_case(key, secret); });
}

CleanDsn clean_pdo_dsn(string_view dsn) {
  // One that lacks its driver cannot connect, but is still reported.
  const size_t colon = dsn.find_first_of(":=");
  const size_t body = colon != kNone && dsn[colon] == ':' ? colon + 1 : 0;
  CleanDsn clean{std::string(dsn.substr(0, body)), {}};
  const bool pgsql = YUtils::equals_ignore_case(clean.text, "pgsql:");
  if (pgsql && !is_uri(dsn.substr(body))) {
    clean_settings(clean, dsn.substr(body), "; \t\n\v\f\r");
    return clean;
  }
  clean_elements(clean, dsn.substr(body));
  if (const string_view rest = dsn.substr(body); rest.starts_with("//") || is_uri(rest)) {
    clean_uri(clean, std::exchange(clean.text, {}));
  }
  return clean;
}

CleanDsn clean_pgsql_dsn(string_view dsn) {
  CleanDsn clean;
  is_uri(dsn) ? clean_uri(clean, dsn) : clean_settings(clean, dsn, YUtils::kWhitespace);
  return clean;
}

}  // namespace Lumo::Sql
