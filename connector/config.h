#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mivo::connector
{

// Settings of one connector process, read from its key=value config file.
struct Config final {
    std::string listenAddress = "127.0.0.1";
    std::uint16_t listenPort = 8080;
    std::string portFile;
    std::string token;
    std::string tokenFile; // where the token came from; read again on SIGHUP
    std::string dbSocket;
    std::string dbHost;
    unsigned dbPort = 3306;
    std::string dbUser;
    std::string dbPassword;
    std::string dbName;
    std::string pictureDir;
    unsigned workers = 16;
    unsigned queueLimit = 1024;
    std::size_t maxBodyBytes = 4u << 20;
    std::size_t maxImageBytes = 10u << 20;
    unsigned statementTimeoutS = 60;
    unsigned ioThreads = 2;
    unsigned readTimeoutS = 30;
    unsigned writeTimeoutS = 10;
    std::size_t answerBufferBytes = 1u << 20;
    std::size_t maxCellBytes = 1u << 20;
    unsigned maxConnections = 1000;
    unsigned tokenFailuresPerMinute = 30;
    bool logRequests = true;
    std::string logFile;
    std::size_t logMaxBytes = 10u << 20;
    unsigned logFiles = 5;
};

// Parses the config text; relative file names (token_file, db_password_file) are taken
// from the folder of baseDir. Throws std::runtime_error naming the line on a bad entry.
Config parseConfig(std::string_view text, const std::string &baseDir);
Config loadConfig(const std::string &path);

// The token read again from config.tokenFile. Throws std::runtime_error when the file cannot
// be read or the token is too short, so the caller keeps the token it has.
std::string reloadToken(const Config &config);

// The --help text: usage and every config key with its default.
std::string_view helpText();

} // namespace mivo::connector
