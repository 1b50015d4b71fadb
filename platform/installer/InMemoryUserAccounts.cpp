/*
 * Answers account lookups from the users and groups a test added, counting every lookup and
 * failing each kind while its error is set. A failed user or group lookup carries no value; the
 * primary-group listing under a listing error still returns the users read before its failure
 * point, together with that error.
 */
#include "platform/installer/InMemoryUserAccounts.h"

void InMemoryUserAccounts::failListing(int error, int accountsBefore)
{
    m_listingError = error;
    m_listedBeforeFailure = accountsBefore;
}

IUserAccounts::Lookup<std::optional<IUserAccounts::User>> InMemoryUserAccounts::user(uid_t uid) const
{
    // Counted before the error check, so failed lookups count too.
    ++m_lookups;
    if (m_userError != 0)
        return {std::nullopt, m_userError};
    for (const User &user : m_users) {
        if (user.uid == uid)
            return {user};
    }
    // An account not found is an answered lookup: error 0, no value.
    return {};
}

IUserAccounts::Lookup<std::optional<IUserAccounts::Group>> InMemoryUserAccounts::group(gid_t gid) const
{
    ++m_lookups;
    if (m_groupError != 0)
        return {std::nullopt, m_groupError};
    for (const Group &group : m_groups) {
        if (group.gid == gid)
            return {group};
    }
    return {};
}

IUserAccounts::Lookup<QList<IUserAccounts::User>> InMemoryUserAccounts::usersOfPrimaryGroup(gid_t gid) const
{
    ++m_lookups;
    // A failed listing still hands over what it read before: a caller must not take it for the whole.
    const qsizetype listed = m_listingError != 0 ? qMin(m_listedBeforeFailure, m_users.size()) : m_users.size();
    QList<User> users;
    // With five users and failListing(EIO, 2), only the first two are matched against `gid`.
    for (qsizetype i = 0; i < listed; ++i) {
        if (m_users.at(i).primaryGroup == gid)
            users.append(m_users.at(i));
    }
    return {users, m_listingError};
}
