#pragma once

#include "platform/installer/IUserAccounts.h"

// Accounts as a test writes them down, with lookups that can be made to fail.
class InMemoryUserAccounts : public IUserAccounts
{
public:
    void addUser(const User &user) { m_users.append(user); }
    void addGroup(const Group &group) { m_groups.append(group); }

    // Each lookup of its kind fails with `error` from now on (0: answers again).
    void failUserLookups(int error) { m_userError = error; }
    void failGroupLookups(int error) { m_groupError = error; }
    // The list of accounts fails with `error` after giving its first
    // `accountsBefore` accounts, as a directory service that stops part way.
    void failListing(int error, int accountsBefore = 0);

    // How many lookups of any kind were asked for.
    int lookups() const { return m_lookups; }

    Lookup<std::optional<User>> user(uid_t uid) const override;
    Lookup<std::optional<Group>> group(gid_t gid) const override;
    Lookup<QList<User>> usersOfPrimaryGroup(gid_t gid) const override;

private:
    QList<User> m_users;
    QList<Group> m_groups;
    int m_userError = 0;
    int m_groupError = 0;
    int m_listingError = 0;
    qsizetype m_listedBeforeFailure = 0;
    mutable int m_lookups = 0;
};
