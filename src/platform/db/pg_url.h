#pragma once

#include <string>
#include <string_view>

namespace ct::db {

// "postgresql://user:password@host:port/dbname?key=value" as libpq keywords
// ("host='...' port='...' ..."); every part is optional, "%xx" escapes are decoded.
// Throws DbError for a text that is not such a URL.
std::string postgresKeywords(std::string_view url);

} // namespace ct::db
