// mivo-connector: runs the SQL statements Mivo Desktop posts and serves its pictures.
#include "config.h"
#include "health.h"
#include "log.h"
#include "pictures.h"
#include "pool.h"
#include "server.h"
#include "watchdog.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <mysql.h>

#include <malloc.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{

void writePortFile(const std::string &path, unsigned port)
{
    // Written aside and renamed, so a reader never sees half a number.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << port << '\n';
        if (!out.flush())
            throw std::runtime_error("cannot write port file " + tmp);
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot write port file " + path);
}

// Runs the I/O loop until it is stopped. A handler that throws (out of memory while
// reading a request) ends its own connection, whose handler is gone, not the service.
void runIo(boost::asio::io_context &ioc)
{
    while (true) {
        try {
            ioc.run();
            return;
        } catch (const std::exception &e) {
            char line[256]; // no allocation: the failure may be the lack of memory
            const int n
                = std::snprintf(line, sizeof line, "io: a connection failed: %s\n", e.what());
            if (n > 0)
                mivo::connector::Log::instance().write(
                    std::string_view(line, std::min(std::size_t(n), sizeof line - 1)));
        } catch (...) {
            mivo::connector::Log::instance().write("io: a connection failed\n");
        }
    }
}

int usage(const char *message)
{
    std::cerr << "mivo-connector: " << message << "\n\n" << mivo::connector::helpText();
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace mivo::connector;
    std::string configPath;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << helpText();
            return 0;
        }
        if (a == "--config" && i + 1 < argc)
            configPath = argv[++i];
        else if (a.substr(0, 9) == "--config=")
            configPath = std::string(a.substr(9));
        else
            return usage(("unknown argument " + std::string(a)).c_str());
    }
    if (configPath.empty())
        return usage("--config FILE is required");

    try {
        const Config config = loadConfig(configPath);
        if (!config.logFile.empty())
            Log::instance().toFile(config.logFile, config.logMaxBytes, config.logFiles);
        std::signal(SIGPIPE, SIG_IGN);
        // Large blocks (a big row the database client received, a long answer piece) get
        // their own mappings and go back to the system when freed. glibc would otherwise
        // raise this threshold after the first such block and keep the memory in its
        // arenas for good.
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
        // Many idle keep-alive clients need descriptors: take what the hard limit allows.
        rlimit files {};
        if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        if (mysql_library_init(0, nullptr, nullptr) != 0)
            throw std::runtime_error("cannot initialise the MariaDB client library");

        PictureStore pictures(config.pictureDir);
        Watchdog watchdog(config); // outlives the workers that report to it
        WorkerPool pool(config, pictures, watchdog);
        HealthCheck health(config);
        boost::asio::io_context ioc(static_cast<int>(config.ioThreads));
        Server server(ioc, config, pool, pictures, health);
        auto endpoint = server.listen();
        server.start();

        auto work = boost::asio::make_work_guard(ioc);
        // SIGHUP: a new token from token_file without a restart (logrotate-style reload).
        boost::asio::signal_set reload(ioc, SIGHUP);
        std::function<void()> awaitReload = [&] {
            reload.async_wait([&](const boost::system::error_code &ec, int) {
                if (ec)
                    return;
                try {
                    server.setToken(reloadToken(config));
                    Log::instance().write("mivo-connector: token reloaded\n");
                } catch (const std::exception &e) {
                    Log::instance().write(
                        std::string("mivo-connector: token kept: ") + e.what() + "\n");
                }
                awaitReload();
            });
        };
        awaitReload();

        bool clean = true;
        boost::asio::signal_set signals(ioc, SIGINT, SIGTERM);
        signals.async_wait([&](const boost::system::error_code &ec, int) {
            if (ec)
                return;
            Log::instance().write("mivo-connector: stopping\n");
            // A second signal while draining ends the process at once.
            signals.async_wait([](const boost::system::error_code &again, int) {
                if (!again) {
                    std::fputs("mivo-connector: stopped without draining\n", stderr);
                    std::_Exit(1);
                }
            });
            server.beginShutdown([&](bool drained) {
                clean = drained;
                signals.cancel();
                reload.cancel();
                work.reset();
                if (!drained)
                    ioc.stop();
            });
        });

        // The port file first: whoever reads the line may look for the file at once.
        if (!config.portFile.empty())
            writePortFile(config.portFile, endpoint.port());
        std::cout << "listening on " << endpoint.address().to_string() << ':' << endpoint.port()
                  << std::endl;

        std::vector<std::thread> threads;
        for (unsigned i = 1; i < config.ioThreads; ++i)
            threads.emplace_back([&ioc] { runIo(ioc); });
        runIo(ioc);
        for (auto &t : threads)
            t.join();
        if (!clean) {
            // Some request outlived the grace period; its worker may still wait on it.
            std::cerr << "mivo-connector: requests still running after the grace period\n";
            std::fflush(stderr);
            std::_Exit(1);
        }
        pool.stop();
        mysql_library_end();
        Log::instance().write("mivo-connector: stopped\n");
        return 0;
    } catch (const std::exception &e) {
        std::cerr << "mivo-connector: " << e.what() << '\n';
        return 1;
    }
}
