// A stand-in console program for the runner and snippet tests. The first argument picks what it
// does; when it is called as "mkvmerge --version" it answers like the muxer would (see below).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <direct.h>
#define getcwd _getcwd
#else
#include <unistd.h>
#endif

namespace {

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void put(std::FILE *stream, const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// The muxer's answer comes from the environment so that one binary can play several versions;
// TW_HELPER_MARK names a file to create, proving that the program was run at all.
int answerVersion()
{
    if (const char *mark = std::getenv("TW_HELPER_MARK"))
        std::ofstream(mark) << "run\n";
    if (const char *delay = std::getenv("TW_HELPER_VERSION_DELAY"))
        pause(std::atoi(delay));
    const char *answer = std::getenv("TW_HELPER_VERSION");
    put(stdout, answer ? std::string(answer) + "\n" : std::string());
    const char *exitCode = std::getenv("TW_HELPER_VERSION_EXIT");
    return exitCode ? std::atoi(exitCode) : 0;
}

}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 0;
    const std::string mode = argv[1];
    if (mode == "--version")
        return answerVersion();
    if (mode == "lines" && argc > 2) {
        // Numbered lines, one write: "line 0001\n" ... so that the order can be checked.
        std::string text;
        for (int i = 1, count = std::atoi(argv[2]); i <= count; ++i) {
            char line[32];
            std::snprintf(line, sizeof line, "line %04d\n", i);
            text += line;
        }
        put(stdout, text);
        return 0;
    }
    if (mode == "stderr" && argc > 2) {
        put(stderr, argv[2]);
        return 0;
    }
    if (mode == "pieces") {
        // Each later argument written on its own, with a pause, so each arrives as its own chunk.
        for (int i = 2; i < argc; ++i) {
            put(stdout, argv[i]);
            pause(150);
        }
        return 0;
    }
    if (mode == "nul") {
        put(stdout, std::string("before\0after", 12));
        return 0;
    }
    if (mode == "args") {
        for (int i = 2; i < argc; ++i)
            put(stdout, std::string("[") + argv[i] + "]\n");
        return 0;
    }
    if (mode == "cwd") {
        char folder[4096];
        put(stdout, getcwd(folder, sizeof folder) ? folder : "?");
        return 0;
    }
    if (mode == "env" && argc > 2) {
        const char *value = std::getenv(argv[2]);
        put(stdout, value ? std::string("=") + value : std::string("unset"));
        return 0;
    }
    if (mode == "exit" && argc > 2) {
        put(stdout, "exiting\n");
        return std::atoi(argv[2]);
    }
    if (mode == "crash") {
        put(stdout, "crashing\n");
        std::abort();
    }
    if (mode == "hang") {
        put(stdout, "ready\n");
        pause(60000);
        put(stdout, "too late\n");
        return 0;
    }
    return 0;
}
