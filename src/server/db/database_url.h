#pragma once

#include <string>
#include <string_view>

namespace ct::server {

enum class Engine { sqlite, postgresql };

// "sqlite:PATH" or "postgresql://user[:password]@host[:port]/dbname[?key=value&...]",
// turned into what the SOCI back end expects.
struct DatabaseUrl {
    Engine engine = Engine::sqlite;
    std::string connect_string; // SOCI/libpq form
    std::string path;           // SQLite file
    std::string display;        // the URL without its password, for logs

    // Throws std::invalid_argument, whose message shows the URL redacted.
    static DatabaseUrl parse(const std::string& url);
};

// A URL fit to print: the password of "user:password@" and of a "password=" parameter replaced by
// "***". Every message that shows a database URL shows it so.
std::string redacted_url(std::string_view url);

} // namespace ct::server
