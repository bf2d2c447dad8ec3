/*
 * Converts a run's continuation to JSON text and back, so that a script can go on after a page
 * reload. Adapters, fill answers and consent are written as short arrays whose meaning lies in the
 * position, so the writer and the reader must change together.
 */
#include "host/web/continuation.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace slog::web {

using nlohmann::json;

std::string to_json(const Continuation& c) {
    const Runner::Carried& k = c.carried;
    json adapters = json::array();
    // Each entry is [name, ready, description]. An array of entries keeps the adapters in order.
    for (const auto& [name, st] : k.ads.adapters)
        adapters.push_back({name, st.state == ads::AdapterState::Ready, st.description});
    json fill = json::object();
    // Keyed by kind, with [ok, delay in microseconds] as the value.
    for (const auto& [kind, f] : k.ads.fill) fill[kind] = {f.ok, f.delay_us};
    json j = {
        {"script", c.script},
        {"next", c.next},
        {"clock_us", k.clock_us},
        {"adapters", adapters},
        {"fill", fill},
        {"consent",
         {static_cast<int>(k.consent.status), k.consent.form_available, k.consent.fail_update,
          k.consent.fail_load, k.consent.fail_show}},
        {"lines", k.lines},
    };
    return j.dump();
}

Continuation continuation_from_json(const std::string& text) {
    try {
        json j = json::parse(text);
        Continuation c;
        c.script = j.at("script").get<std::string>();
        c.next = j.at("next").get<std::size_t>();
        Runner::Carried& k = c.carried;
        k.clock_us = j.at("clock_us").get<int64_t>();
        for (const json& a : j.at("adapters")) {
            ads::AdapterStatus st;
            // Just two states survive the trip: whatever was not Ready comes back as NotReady.
            st.state = a.at(1).get<bool>() ? ads::AdapterState::Ready : ads::AdapterState::NotReady;
            st.description = a.at(2).get<std::string>();
            k.ads.adapters.emplace_back(a.at(0).get<std::string>(), std::move(st));
        }
        for (const auto& [kind, f] : j.at("fill").items())
            k.ads.fill[kind] = {f.at(0).get<bool>(), f.at(1).get<int64_t>()};
        const json& cs = j.at("consent");
        // Checked before the cast, so a number outside the enumeration cannot become a status.
        // This error is not a json::exception, so it passes the handler below with its own text.
        int status = cs.at(0).get<int>();
        if (status < 0 || status > static_cast<int>(ads::ConsentStatus::Obtained))
            throw std::runtime_error("the run's continuation is unreadable: consent status " +
                                     std::to_string(status));
        k.consent.status = static_cast<ads::ConsentStatus>(status);
        k.consent.form_available = cs.at(1).get<bool>();
        k.consent.fail_update = cs.at(2).get<bool>();
        k.consent.fail_load = cs.at(3).get<bool>();
        k.consent.fail_show = cs.at(4).get<bool>();
        k.lines = j.at("lines").get<std::vector<std::string>>();
        return c;
    } catch (const json::exception& e) {
        // A missing key, a wrong type and a short array all arrive here, since at() and get()
        // throw.
        throw std::runtime_error(std::string("the run's continuation is unreadable: ") + e.what());
    }
}

}  // namespace slog::web
