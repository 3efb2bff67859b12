#pragma once

#include <string>

namespace ct::server {

enum class Engine { sqlite, postgresql };

// "sqlite:PATH" or "postgresql://user[:password]@host[:port]/dbname[?key=value&...]",
// turned into what the SOCI back end expects.
struct DatabaseUrl {
    Engine engine = Engine::sqlite;
    std::string connect_string; // SOCI/libpq form
    std::string path;           // SQLite file
    std::string display;        // the URL without its password, for logs

    static DatabaseUrl parse(const std::string& url); // throws std::invalid_argument
};

} // namespace ct::server
