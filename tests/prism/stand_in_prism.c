/* Test stand-in for Prism Launcher: writes its argument vector, where its standard streams
 * lead and which descriptors it holds to the JSON file named by KEST_STAND_IN_RECORD (written
 * whole, then renamed into place), then sleeps KEST_STAND_IN_SLEEP_MS milliseconds (1000). */
#define _GNU_SOURCE
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void put_string(FILE* out, const char* text)
{
    fputc('"', out);
    for (const unsigned char* c = (const unsigned char*)text; *c; ++c) {
        if (*c == '"' || *c == '\\')
            fprintf(out, "\\%c", *c);
        else if (*c < 0x20)
            fprintf(out, "\\u%04x", *c);
        else
            fputc(*c, out);
    }
    fputc('"', out);
}

int main(int argc, char** argv)
{
    const char* record = getenv("KEST_STAND_IN_RECORD");
    if (record && *record) {
        /* the descriptors before anything of ours is opened */
        int fds[256];
        int count = 0;
        DIR* dir = opendir("/proc/self/fd");
        int own = dir ? dirfd(dir) : -1;
        struct dirent* entry;
        while (dir && (entry = readdir(dir)) && count < 256) {
            if (entry->d_name[0] == '.')
                continue;
            int fd = atoi(entry->d_name);
            if (fd != own)
                fds[count++] = fd;
        }
        if (dir)
            closedir(dir);
        char temp[4096];
        snprintf(temp, sizeof temp, "%s.part", record);
        FILE* out = fopen(temp, "w");
        if (!out)
            return 3;
        fprintf(out, "{\"pid\":%ld,\"argv\":[", (long)getpid());
        for (int i = 0; i < argc; ++i) {
            if (i)
                fputc(',', out);
            put_string(out, argv[i]);
        }
        fprintf(out, "],\"streams\":[");
        for (int i = 0; i < 3; ++i) {
            char link[64], target[4096];
            snprintf(link, sizeof link, "/proc/self/fd/%d", i);
            ssize_t n = readlink(link, target, sizeof target - 1);
            target[n < 0 ? 0 : n] = 0;
            if (i)
                fputc(',', out);
            put_string(out, target);
        }
        fprintf(out, "],\"descriptors\":[");
        for (int i = 0; i < count; ++i)
            fprintf(out, "%s%d", i ? "," : "", fds[i]);
        fprintf(out, "]}\n");
        fclose(out);
        rename(temp, record);
    }
    const char* sleep_ms = getenv("KEST_STAND_IN_SLEEP_MS");
    long ms = sleep_ms ? atol(sleep_ms) : 1000;
    struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, NULL);
    return 0;
}
