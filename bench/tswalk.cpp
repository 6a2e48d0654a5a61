// Walks a transport stream with TTransportStreamWalk, as the analysis will, and prints what it
// found; the transport stream benchmark (bench/ts.sh) times it. With --times, every frame's
// time follows, track by track, in milliseconds.

#include "matroska/InputFile.h"
#include "matroska/TransportStreamWalk.h"

#include <chrono>
#include <cstdio>
#include <cstring>

// Exits with 64 on wrong arguments, 1 when the walk fails and 0 otherwise. The totals come first,
// then one line per track, then the frame times if they were asked for.
int main(int argc, char *argv[])
{
    // argc is tested first, so argv[2] is read only when it exists. A third argument other than
    // --times falls through to the usage message.
    const bool times = argc == 3 && std::strcmp(argv[2], "--times") == 0;
    if (argc != 2 && !times) {
        std::fprintf(stderr, "usage: tswalk FILE [--times]\n");
        return 64;
    }
    TRecording recording;
    TRunControl control;
    TInputFile file(QString::fromLocal8Bit(argv[1]));
    TTransportStreamWalk walk(file, recording, control);
    // The clock starts after the objects are built and stops before any printing, so the figure
    // covers Walk alone.
    const auto start = std::chrono::steady_clock::now();
    const bool walked = walk.Walk();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!walked) {
        std::fprintf(stderr, "%s\n", qPrintable(walk.FailureReason));
        return 1;
    }
    std::printf("packets: %lld\nframes: %lld\nskipped bytes: %lld\nincomplete: %s\nwalk: %.3f s\n",
                static_cast<long long>(recording.PacketCount), static_cast<long long>(recording.FrameCount()),
                static_cast<long long>(recording.SkippedBytes), recording.Incomplete ? "yes" : "no", seconds);
    // Dividing by 1e6 turns the stored times into milliseconds: a FrameDuration of 40000000 prints
    // as 40.000. A track without frames prints 0 as its first time, since front() needs a
    // non-empty list.
    for (const auto &track : recording.Tracks) {
        std::printf("PID %d: type %d, %s, %zu frames, %lld lost packets, first %.3f ms, frame %.3f ms\n",
                    track->TrackNumber, track->TrackType, qPrintable(track->Codec), track->Times.size(),
                    static_cast<long long>(track->LostPackets),
                    track->Times.empty() ? 0.0 : double(track->Times.front()) / 1e6,
                    double(track->FrameDuration) / 1e6);
    }
    for (const auto &track : recording.Tracks) {
        // Without --times the condition fails at once, and no frame line is printed.
        for (size_t i = 0; times && i < track->Times.size(); ++i)
            std::printf("%d %.3f\n", track->TrackNumber, double(track->Times[i]) / 1e6);
    }
    return 0;
}
