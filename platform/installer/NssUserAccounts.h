#pragma once

#include "platform/installer/IUserAccounts.h"

#include <cstddef>

struct group;
struct passwd;

// The accounts as the C library's name service gives them (the passwd and
// group databases: local files, or a directory service where one is set up).
// A directory that does not list its users gives fewer members of a group
// than it has. Any error of the name service is a failed lookup, and so is
// a list that does not end as the C library ends it.
class NssUserAccounts : public IUserAccounts
{
public:
    // The C library's calls the accounts are read with; a test may wrap them.
    struct Calls
    {
        int (*getpwuid_r)(uid_t, passwd *, char *, size_t, passwd **);
        int (*getgrgid_r)(gid_t, ::group *, char *, size_t, ::group **);
        void (*setpwent)();
        int (*getpwent_r)(passwd *, char *, size_t, passwd **);
        void (*endpwent)();
    };
    static Calls systemCalls();

    NssUserAccounts();
    explicit NssUserAccounts(const Calls &calls);

    Lookup<std::optional<User>> user(uid_t uid) const override;
    Lookup<std::optional<Group>> group(gid_t gid) const override;
    Lookup<QList<User>> usersOfPrimaryGroup(gid_t gid) const override;

private:
    Calls m_calls;
};
