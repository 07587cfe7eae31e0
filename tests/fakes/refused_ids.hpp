#pragma once
// Instance IDs in none of the four UUID forms, which every command refuses before touching the disk.

namespace fakes {

inline constexpr const char* kRefusedInstanceIds[] = {
    " 67e55044-10b1-426f-9247-bb680e5fe0c8",
    "67e55044-10b1-426f-9247-bb680e5fe0c",
    "67e55044-10b1-426f-9247-bb680e5fe0c88",
    "67e5504-410b1-426f-9247-bb680e5fe0c8",
    "+7e55044-10b1-426f-9247-bb680e5fe0c8",
    "0x67e5504410b1426f9247bb680e5fe0c8",
    "../escape",
};

}  // namespace fakes
