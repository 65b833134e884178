#pragma once

namespace tw::calendarService {

// What the agenda and the report say while no calendar service answers.
inline constexpr const char* absent = "no calendar service answers";
inline constexpr const char* remedy =
    "Install evolution-data-server, the calendar service Tarnwick reads, then add calendars in Online Accounts or "
    "Evolution.";

} // namespace tw::calendarService
