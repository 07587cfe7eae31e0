#include "fakes/kill_rounds.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace fakes {

unsigned crash_seed()
{
    const char* given = std::getenv("KEST_CRASH_SEED");
    const unsigned seed = given && *given ? static_cast<unsigned>(std::stoul(given)) : std::random_device{}();
    std::printf("seed %u (KEST_CRASH_SEED=%u replays these draws)\n", seed, seed);
    return seed;
}

bool kill_after_mark(int delay_us, const std::function<void(const std::function<void()>& mark)>& work)
{
    int marks[2];
    if (::pipe(marks) != 0) {
        ADD_FAILURE() << "pipe failed";
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        ::close(marks[0]);
        ::close(marks[1]);
        return false;
    }
    if (child == 0) {
        ::close(marks[0]);
        bool marked = false;
        work([&] {
            if (!std::exchange(marked, true))
                (void)!::write(marks[1], "m", 1);
        });
        ::_exit(0);
    }
    ::close(marks[1]);
    pollfd wait{marks[0], POLLIN, 0};
    const bool marked = ::poll(&wait, 1, 30'000) == 1 && (wait.revents & POLLIN);
    ::close(marks[0]);
    if (marked)
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!marked || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
        ADD_FAILURE() << "the worker ended by itself or never marked, status " << status;
        return false;
    }
    return true;
}

KillCounts kill_rounds(int rounds, int max_delay_us, const std::function<void()>& work, const std::function<int()>& inspect)
{
    std::mt19937 random{crash_seed()};
    std::uniform_int_distribution<int> delay(0, max_delay_us);
    KillCounts counts;
    for (int round = 0; round < rounds; ++round) {
        if (!kill_after_mark(delay(random), [&](const std::function<void()>& mark) {
                mark();
                work();
            }))
            break;
        ++counts.kills;
        counts.torn += inspect();
    }
    return counts;
}

}  // namespace fakes
