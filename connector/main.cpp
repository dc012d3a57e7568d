// mivo-connector: runs the SQL statements Mivo Desktop posts and serves its pictures.
#include "config.h"
#include "health.h"
#include "lane.h"
#include "log.h"
#include "pictures.h"
#include "pool.h"
#include "server.h"
#include "watchdog.h"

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

// Picture uploads are rare and short; two threads keep one slow disk write from
// holding up the next.
constexpr unsigned kUploadThreads = 2;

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
        Watchdog watchdog(config); // outlives the connections that report to it
        WorkerPool uploads(config, pictures, kUploadThreads);
        HealthCheck health(config);
        const auto lanes = makeLanes(config, watchdog);
        boost::asio::io_context &ioc = lanes.front()->context(); // acceptor and signals
        Server server(lanes, config, uploads, pictures, health);
        auto endpoint = server.listen();
        server.start();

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
                for (auto &lane : lanes)
                    drained ? lane->stop() : lane->abandon();
            });
        });

        // The port file first: whoever reads the line may look for the file at once.
        if (!config.portFile.empty())
            writePortFile(config.portFile, endpoint.port());
        std::cout << "listening on " << endpoint.address().to_string() << ':' << endpoint.port()
                  << std::endl;

        std::vector<std::thread> threads;
        for (std::size_t i = 1; i < lanes.size(); ++i)
            threads.emplace_back([lane = lanes[i].get()] { lane->run(); });
        lanes.front()->run();
        for (auto &t : threads)
            t.join();
        if (!clean) {
            // Some request outlived the grace period; its statement may still wait on it.
            std::cerr << "mivo-connector: requests still running after the grace period\n";
            std::fflush(stderr);
            std::_Exit(1);
        }
        uploads.stop();
        mysql_library_end();
        Log::instance().write("mivo-connector: stopped\n");
        return 0;
    } catch (const std::exception &e) {
        std::cerr << "mivo-connector: " << e.what() << '\n';
        return 1;
    }
}
