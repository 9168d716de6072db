/*
 * Hands requests to the entry object as a host does, lets the main queue run, then checks which
 * callback fired and what it carried. A recording callback appends to the fixture's `fired` list,
 * and `start` passes three of them, one for each outcome. Order matters: answers arrive only once
 * `runUntilIdle` has run the queued dispatch, while the host's UI configuration is already stored
 * or refused when `start` returns. Further tests cover the device information and the shared
 * instance.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "RequestSupport.h"
#include "module/Core.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/foundation/Bundle.h"
#include "support/Sandbox.h"
#include "velmora/VLMR.h"

namespace velmora {
namespace {

using nlohmann::json;

// Keeps both the shared response and copies of its text and data. The copies show what the host
// was told at that moment, while the pointer lets a test look again after later starts and see
// whether the response was altered.
struct Fired {
    std::string callback;  // "complete", "interrupt" or "cancel"
    std::shared_ptr<VLMRResponse> response;
    std::optional<std::string> message;  // as seen when it fired
    json data;
    // Sampled inside the callback; asked later, the run loop would tell where the test runs, not
    // where the callback ran.
    bool onMainQueue;
};

// googletest builds a new fixture for each test, so `fired` starts empty there. Tests that loop
// over cases share one entry object and clear the list themselves before each case.
class VLMRTest : public testing::Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        // Shared ownership is a precondition of `start`: an entry object that no shared_ptr owns
        // answers with a refusal instead of doing the work.
        vlmr = std::make_shared<VLMR>();
    }

    VLMRResponseCallback record(const std::string& name) {
        // The closure holds the bare fixture pointer, so it may run only while the test is alive.
        // The name is copied because the caller's string is a temporary.
        return [this, name](const std::shared_ptr<VLMRResponse>& response) {
            fired.push_back({name, response, response->message, response->data, mainLoop().isCurrent()});
        };
    }

    // Fixes the transaction id to "trx-1". Tests that need another id overwrite it, and one that
    // needs none calls `requestFor` directly.
    static std::shared_ptr<VLMRRequest> request(std::optional<std::string> product,
                                                std::optional<std::string> level) {
        return testing::requestFor(std::move(product), std::move(level), "trx-1");
    }

    // All three outcomes are recorded, so a wrong callback or a second one shows up in `fired`
    // instead of going unnoticed.
    void start(const std::shared_ptr<VLMRRequest>& r) {
        vlmr->start(r, record("complete"), record("interrupt"), record("cancel"));
    }

    std::shared_ptr<VLMR> vlmr;
    std::vector<Fired> fired;
};

struct DispatchCase {
    std::optional<std::string> product;
    std::optional<std::string> level;
    std::optional<std::string> callback;  // absent: nothing fires
    // Compared for "interrupt" rows only; in the other rows the empty text is a filler.
    std::string message;
};

// Product codes have to match whole: "0", " 00" and the empty text stay silent, as the unlisted
// "07" does. The level counts only for some products: "06" accepts "99999" or none, and "05" gives
// the same refusal whatever the level.
TEST_F(VLMRTest, EveryRowOfTheProductTableAnswersAsSpecified) {
    const std::string invalid = "Service level is not valid";
    const std::string underDevelopment = "Product under development";
    const std::vector<DispatchCase> cases = {
        {"00", "62000", {}, ""},  // screens open; no callback from the entry object
        {"00", "62001", {}, ""},
        {"00", "62010", "interrupt", invalid},
        {"00", std::nullopt, "interrupt", invalid},
        {"01", "62010", {}, ""},
        {"01", "62011", {}, ""},
        {"01", "62012", {}, ""},
        {"01", "62020", "interrupt", invalid},
        {"01", "", "interrupt", invalid},
        {"02", "62020", {}, ""},
        {"02", "62021", "complete", ""},
        {"02", "62000", "interrupt", invalid},
        {"02", std::nullopt, "interrupt", invalid},
        {"03", "62000", "interrupt", underDevelopment},
        {"04", std::nullopt, "interrupt", underDevelopment},
        {"05", "anything", "interrupt", underDevelopment},
        {"06", "99999", {}, ""},
        {"06", std::nullopt, {}, ""},
        {"07", "62000", {}, ""},
        {"0", "62000", {}, ""},
        {" 00", "62000", {}, ""},
        {"", "62000", {}, ""},
        {std::nullopt, "62000", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product.value_or("<absent>") + " / " + c.level.value_or("<absent>"));
        fired.clear();
        start(request(c.product, c.level));
        EXPECT_TRUE(fired.empty()) << "no callback before start returns";
        runUntilIdle();
        // Silence can be judged only after the queue has drained. The row ends here because there
        // is no entry to index below.
        if (!c.callback) {
            EXPECT_TRUE(fired.empty());
            continue;
        }
        // ASSERT leaves the test on failure, which keeps `fired[0]` from being read on an empty
        // list.
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_EQ(fired[0].callback, *c.callback);
        EXPECT_TRUE(fired[0].onMainQueue);
        // Compares pointers, not contents. It holds because each row is drained before the next
        // start gives the entry object a newer response.
        EXPECT_EQ(fired[0].response, vlmr->response());
        if (*c.callback == "interrupt") {
            EXPECT_EQ(fired[0].message, c.message);
        }
    }
}

// Each start is drained before the next, so the three entries line up with the three requests: a
// completion, a bad level, then a product under development.
TEST_F(VLMRTest, EachStartAnswersWithItsOwnResponse) {
    // Customer A completes; customer B's refusals must carry nothing of A.
    auto a = request("02", "62021");
    a->vlmrID->nik = "3171234567890001";
    a->vlmrID->name = "SITI RAHAYU";
    start(a);
    runUntilIdle();
    start(request("00", "bad"));
    runUntilIdle();
    start(request("03", std::nullopt));
    runUntilIdle();
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].callback, "complete");
    EXPECT_NE(fired[0].response, fired[1].response);
    EXPECT_NE(fired[1].response, fired[2].response);
    EXPECT_EQ(fired[1].message, "Service level is not valid");
    EXPECT_EQ(fired[2].message, "Product under development");
    // Starts at 1 because entry 0 is customer A's own answer. Both the copy taken at callback time
    // and the live response must be empty, so data added afterwards would be caught too.
    for (std::size_t i = 1; i < fired.size(); ++i) {
        EXPECT_TRUE(fired[i].data.empty()) << "no identity data or trxId of another transaction";
        EXPECT_TRUE(fired[i].response->data.empty());
    }
    // Read from the live object after two more starts; a response reused or cleared by them would
    // fail here.
    EXPECT_EQ(fired[0].response->data["trxId"], "trx-1") << "A's answer is left as A was given it";
    EXPECT_EQ(fired[0].response->message, std::nullopt);
    EXPECT_EQ(vlmr->response(), fired[2].response);
    EXPECT_FALSE(vlmr->response()->status);
}

TEST_F(VLMRTest, HeadlessValidationBuildsThePayloadFromTheIdentityRecord) {
    auto r = request("02", "62021");
    r->vlmrConfig->gatewayUrl = "https://gw.example";
    r->vlmrID->nik = "3171234567890001";
    r->vlmrID->address = "Jl. Sudirman 5/7";
    start(r);
    runUntilIdle();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "complete");
    EXPECT_EQ(fired[0].data["trxId"], "trx-1");
    // "params" is JSON text inside a JSON field, so it is parsed before comparing. Key order and
    // the escaping of the slash in "5/7" then make no difference.
    const json params = json::parse(fired[0].data["params"].get<std::string>());
    // Fields the host left absent still appear, as empty text: only nik and address were set, yet
    // all six keys are expected.
    EXPECT_EQ(params, json({{"nik", "3171234567890001"}, {"name", ""}, {"birthdate", ""}, {"birthplace", ""},
                            {"address", "Jl. Sudirman 5/7"}, {"selfieImage", ""}}));
    EXPECT_EQ(fired[0].data.size(), 2u) << "the gateway address plays no part";
}

TEST_F(VLMRTest, HeadlessValidationWithEveryFieldAbsentAndAfterAnEarlierRefusal) {
    start(request("01", "nope"));
    runUntilIdle();
    // The missing transaction id must come out as empty text, not as a null or a missing key.
    start(testing::requestFor("02", "62021", std::nullopt));
    runUntilIdle();
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[1].callback, "complete");
    EXPECT_EQ(fired[1].message, std::nullopt) << "nothing of the earlier refusal";
    EXPECT_EQ(fired[1].data["trxId"], "");
    const json params = json::parse(fired[1].data["params"].get<std::string>());
    EXPECT_EQ(params.size(), 6u);
    for (const auto& [key, value] : params.items()) EXPECT_EQ(value, "") << key;
}

// Before, the form completed with empty "params" (identity and selfie lost, reported as success)
// and the headless road answered "VLMRID is missing" though the record was there.
TEST_F(VLMRTest, IdentityTextThatIsNotUtf8IsRefusedUpFrontNamingTheField) {
    // The pointer to member lets one loop spoil any single field, and `name` is the spelling
    // expected in the refusal.
    struct Field {
        const char* name;
        std::optional<std::string> VLMRID::*member;
        const char* bad;
    };
    const Field fields[] = {
        {"nik", &VLMRID::nik, "3171\xFF"},
        {"name", &VLMRID::name, "\xC3\x28"},                // a lead byte without its follower
        {"birthdate", &VLMRID::birthdate, "\xC0\xAF"},     // over-long
        {"birthplace", &VLMRID::birthplace, "\xED\xA0\x80"},  // a surrogate
        {"address", &VLMRID::address, "Jl. \xE2\x82"},     // cut short
        {"faceCaptureImage", &VLMRID::faceCaptureImage, "/9j/\x80"},
    };
    // Both the level that opens a screen and the headless one are tried, as the refusal has to
    // come before either goes to work.
    for (const char* level : {"62020", "62021"}) {
        for (const auto& field : fields) {
            SCOPED_TRACE(::testing::Message() << level << " " << field.name);
            fired.clear();
            auto r = request("02", level);
            // Valid text goes in first and one field is then overwritten, so exactly one is bad.
            // In the "nik" row this number gives way to "3171\xFF" and the message must read
            // "VLMRID.nik is not valid UTF-8".
            r->vlmrID->nik = "3171012345678901";
            // A hex escape swallows every hex digit after it. Here "h" ends \xA1; a following
            // letter from a to f would have to go in a separate literal.
            r->vlmrID->name = "Siti Ra\xC3\xA1hayu";  // UTF-8 beyond ASCII is fine
            (*r->vlmrID).*field.member = std::string(field.bad);
            start(r);
            runUntilIdle();
            ASSERT_EQ(fired.size(), 1u);
            EXPECT_EQ(fired[0].callback, "interrupt");
            EXPECT_TRUE(fired[0].onMainQueue);
            EXPECT_EQ(fired[0].message, std::string("VLMRID.") + field.name + " is not valid UTF-8");
            EXPECT_TRUE(fired[0].data.empty());
        }
    }

    // The counterpart to the refusals: the same accented name passes and comes back byte for byte
    // in the payload.
    fired.clear();
    auto good = request("02", "62021");
    good->vlmrID->name = "Siti Ra\xC3\xA1hayu";
    good->vlmrID->faceCaptureImage = "/9j/4AAQ";
    start(good);
    runUntilIdle();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "complete");
    EXPECT_EQ(json::parse(fired[0].data["params"].get<std::string>())["name"], "Siti Ra\xC3\xA1hayu");
}

TEST_F(VLMRTest, BadRequestsAreRefusedThroughTheInterruptCallbackAndNeverRunAnOldOne) {
    struct BadCase {
        const char* name;
        std::function<void(VLMRRequest&)> spoil;  // empty: no request at all
        std::string message;
    };
    const std::vector<BadCase> cases = {
        {"no request", nullptr, "VLMRRequest is missing"},
        {"no vlmrConfig", [](VLMRRequest& r) { r.vlmrConfig = nullptr; }, "VLMRConfig is missing"},
        {"no vlmrID", [](VLMRRequest& r) { r.vlmrID = nullptr; }, "VLMRID is missing"},
        {"no clientConfig", [](VLMRRequest& r) { r.clientConfig = nullptr; }, "ClientConfig is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fired.clear();
        // A good request first: the bad one must not run it again.
        start(request("02", "62021"));
        runUntilIdle();
        ASSERT_EQ(fired.size(), 1u);
        // Stays null when the case has no `spoil`, which is how the "no request" row passes no
        // request at all.
        std::shared_ptr<VLMRRequest> bad;
        if (c.spoil) {
            bad = request("02", "62021");
            c.spoil(*bad);
        }
        EXPECT_NO_THROW(start(bad));
        // The single entry is still the good request's completion.
        EXPECT_EQ(fired.size(), 1u) << "nothing fires before start returns";
        runUntilIdle();
        // Exactly two entries: if the bad start ran the earlier request again, a second "complete"
        // would appear here or in the check below.
        ASSERT_EQ(fired.size(), 2u);
        EXPECT_EQ(fired[1].callback, "interrupt");
        EXPECT_TRUE(fired[1].onMainQueue);
        EXPECT_EQ(fired[1].message, c.message);
        EXPECT_TRUE(fired[1].data.empty());
    }
}

// The requests are whole when `start` sees them, so the refusal has to come from a check made when
// the dispatch runs.
TEST_F(VLMRTest, PartsTakenAwayBeforeTheDispatchRunsAreRefused) {
    start(request("02", "62021"));
    vlmr->setVlmrConfig(nullptr);
    EXPECT_NO_THROW(runUntilIdle());
    // This start brings in a whole request again, so the configuration removed above is back and
    // the next refusal is about the identity record alone.
    start(request("02", "62021"));
    vlmr->setVlmrID(nullptr);
    EXPECT_NO_THROW(runUntilIdle());
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].message, "VLMRConfig is missing");
    EXPECT_EQ(fired[1].message, "VLMRID is missing");
}

TEST_F(VLMRTest, EntryObjectNotOwnedByASharedPtrRefusesInsteadOfThrowing) {
    // Lives on the stack, so no shared_ptr owns it. It stays in scope until the queue has drained.
    VLMR local;
    EXPECT_NO_THROW(
        local.start(request("02", "62021"), record("complete"), record("interrupt"), record("cancel")));
    runUntilIdle();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "interrupt");
    EXPECT_EQ(fired[0].message, "VLMR must be made with std::make_shared");
}

// With a good id, the second and third roads fire no callback in the product table; here all three
// must answer with the same refusal.
TEST_F(VLMRTest, TransactionIdThatIsNotUtf8IsRefusedOnEveryAnsweringRoad) {
    const std::pair<const char*, const char*> roads[] = {{"02", "62021"}, {"01", "62011"}, {"06", nullptr}};
    for (const auto& [product, level] : roads) {
        SCOPED_TRACE(product);
        fired.clear();
        // The null level is turned into an absent optional first, because building a std::string
        // from a null pointer is undefined.
        auto r = request(product, level ? std::optional<std::string>(level) : std::nullopt);
        r->vlmrConfig->trxId = std::string("trx-\xFF\xFE");
        start(r);
        runUntilIdle();
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_EQ(fired[0].callback, "interrupt");
        EXPECT_EQ(fired[0].message, "trxId is not valid UTF-8");
        // nlohmann's `dump` throws by default on text that is not UTF-8, so this shows that the
        // bad id was not carried into the response.
        EXPECT_NO_THROW((void)fired[0].response->data.dump());
    }
}

TEST_F(VLMRTest, HostUiDictionaryOverTheCapIsRefusedWithAConsoleLineAndTheStoreKept) {
    // 100,000 levels in "uiConfigPath.general.color", built without recursion.
    json deep = "#000000";
    // Each turn wraps the value so far in a one-element array and moves it on, so the depth grows
    // by one without the inner levels being visited.
    for (int i = 0; i < 100000; ++i) {
        json level = json::array();
        level.push_back(std::move(deep));
        deep = std::move(level);
    }
    json tooDeep = {{"vlmrLocale", "en"}, {"uiConfigPath", {{"general", json::object()}}}};
    tooDeep["uiConfigPath"]["general"]["color"] = std::move(deep);
    // 1,100,000 characters pass the cap whether a megabyte is counted as 1,000,000 or 1,048,576
    // bytes.
    json tooLarge = {{"vlmrLocale", "en"},
                     {"uiConfigPath", {{"lang", {{"en", {{"liveness_title", std::string(1100000, 'x')}}}}}}}};
    // Moved, never copied: a copy of the deep one would recurse once a level.
    std::vector<std::pair<json, const char*>> cases;
    cases.emplace_back(std::move(tooDeep), "nests deeper than 64 levels");
    cases.emplace_back(std::move(tooLarge), "larger than 1 MB");
    // The reference is not const so that the dictionary can be moved into the request below.
    for (auto& [host, reason] : cases) {
        SCOPED_TRACE(reason);
        // Known values go in first. The refused dictionaries ask for "en", so finding "id" and the
        // old colour afterwards shows that nothing of them was stored.
        ConfigManager seed;
        seed.saveClientGeneral({{"color", {{"title_bar_color", "#010203"}}}});
        seed.saveLang("id");
        // The bad level gives the verification an answer of its own, which separates its outcome
        // from the refused configuration.
        auto r = request("00", "bad");
        r->clientConfig->clientConfig = std::move(host);
        fired.clear();
        start(r);
        EXPECT_EQ(seed.getClientGeneral()["color"]["title_bar_color"], "#010203");
        EXPECT_EQ(seed.getLang(), "id");
        const auto lines = consoleLines();
        ASSERT_FALSE(lines.empty());
        // Only the last line is read, since the console may hold earlier ones; the reason then
        // ties it to the current case.
        EXPECT_NE(lines.back().find("The UI configuration is not stored"), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(reason), std::string::npos) << lines.back();
        runUntilIdle();
        ASSERT_EQ(fired.size(), 1u) << "the verification itself goes on";
        EXPECT_EQ(fired[0].message, "Service level is not valid");
    }
}

TEST_F(VLMRTest, AbsentCallbacksAreSkipped) {
    vlmr->start(request("00", "bad"), nullptr, nullptr, nullptr);
    EXPECT_NO_THROW(runUntilIdle());
    // With no callback to listen to, the entry object's own response is the only trace of the
    // outcome.
    EXPECT_EQ(vlmr->response()->message, "Service level is not valid");
    vlmr->start(request("02", "62021"), nullptr, nullptr, nullptr);
    EXPECT_NO_THROW(runUntilIdle());
    EXPECT_EQ(vlmr->response()->data["trxId"], "trx-1");
}

// The second start replaces the records before either dispatch has run, so the first request's bad
// level is never reported.
TEST_F(VLMRTest, DispatchReadsTheRecordsWhenItRuns) {
    auto first = request("00", "bad");
    auto second = request("03", std::nullopt);
    start(first);
    start(second);
    runUntilIdle();
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].message, "Product under development") << "both dispatches act on the second request";
    EXPECT_EQ(fired[1].message, "Product under development");

    fired.clear();
    auto late = request("00", "bad");
    start(late);
    // The change is seen because the entry object shares the caller's configuration and does not
    // copy it at start. With "00" left in place the answer would be "Service level is not valid".
    late->vlmrConfig->product = "04";  // written after start returned, before the main queue ran
    runUntilIdle();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].message, "Product under development");
}

TEST_F(VLMRTest, StartFromAnotherThreadStillAnswersOnTheMainQueue) {
    platform::dispatch::SerialQueue host("host");
    // `sync` waits for the block to end, so `fired` can be read here without a race. The dispatch
    // itself still waits for the main queue.
    host.sync([&] { start(request("00", "bad")); });
    EXPECT_TRUE(fired.empty());
    runUntilIdle();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_TRUE(fired[0].onMainQueue);
}

struct UiCase {
    const char* name;
    json host;
    // An absent value means the key is gone from the store, while an empty object means it was
    // written as empty.
    std::optional<json> general, lang;  // absent: removed
    std::optional<std::string> locale;
};

// A filled "uiConfigPath" writes both parts, with an empty object for one that is missing or of
// another type, such as "x" or 3. A missing, empty or non-dictionary one removes both. The locale
// is handled apart from them: "id" is kept in exactly that spelling, and anything else removes it.
TEST_F(VLMRTest, HostUiDictionaryIsStoredOrClearedAsItSays) {
    const json general = {{"color", {{"title_bar_color", "#000000"}}}};
    const json lang = {{"en", {{"liveness_title", "Selfie"}}}};
    const std::vector<UiCase> cases = {
        {"full configuration, id",
         {{"uiConfigPath", {{"general", general}, {"lang", lang}}}, {"vlmrLocale", "id"}},
         general,
         lang,
         "id"},
        {"upper-case ID removes the locale",
         {{"uiConfigPath", {{"general", general}}}, {"vlmrLocale", "ID"}},
         general,
         json::object(),
         std::nullopt},
        {"en removes the locale",
         {{"uiConfigPath", {{"lang", lang}}}, {"vlmrLocale", "en"}},
         json::object(),
         lang,
         std::nullopt},
        {"locale of another type",
         {{"uiConfigPath", {{"general", "x"}, {"lang", 3}}}, {"vlmrLocale", 1}},
         json::object(),
         json::object(),
         std::nullopt},
        {"no uiConfigPath clears", {{"vlmrLocale", "id"}}, std::nullopt, std::nullopt, "id"},
        {"empty uiConfigPath clears", {{"uiConfigPath", json::object()}}, std::nullopt, std::nullopt, std::nullopt},
        {"uiConfigPath not a dictionary clears", {{"uiConfigPath", "path"}, {"vlmrLocale", "id"}}, std::nullopt,
         std::nullopt, "id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Old values are seeded for each case, so an absent result proves a removal and not merely
        // that nothing was ever written.
        ConfigManager seed;
        seed.saveClientGeneral({{"old", true}});
        seed.saveClientLang({{"old", true}});
        seed.saveLang("id");

        // Product "07" fires no callback, which leaves the store as the only thing under test.
        auto r = request("07", std::nullopt);
        r->clientConfig->clientConfig = c.host;
        start(r);  // the store is written before start returns
        ConfigManager store;
        // Read through `defaults`, whose optional result tells a missing key from an empty object.
        EXPECT_EQ(store.defaults->object("general"), c.general);
        EXPECT_EQ(store.defaults->object("lang"), c.lang);
        EXPECT_EQ(store.defaults->string("vlmrLocale"), c.locale);
        runUntilIdle();
    }
}

// An empty dictionary differs from one that merely lacks "uiConfigPath": {"vlmrLocale": "id"}
// clears the stored configuration, while {} changes nothing.
TEST_F(VLMRTest, EmptyHostUiDictionaryLeavesTheStoreUntouched) {
    ConfigManager seed;
    seed.saveClientGeneral({{"color", {{"title_bar_color", "#010203"}}}});
    seed.saveLang("id");
    start(request("07", std::nullopt));
    EXPECT_EQ(seed.getClientGeneral()["color"]["title_bar_color"], "#010203");
    EXPECT_EQ(seed.getLang(), "id");
    EXPECT_TRUE(seed.defaults->object("general").has_value());
}

TEST_F(VLMRTest, MetaInfoAnswersWithAndWithoutBundleEntries) {
    auto meta = vlmr->getMetaInfo();
    EXPECT_EQ(meta.size(), 6u);
    EXPECT_EQ(meta["deviceType"], "ios");
    EXPECT_EQ(meta["appName"], "");
    EXPECT_EQ(meta["appVersion"], "");
    EXPECT_EQ(meta["deviceId"].size(), 36u);
    EXPECT_EQ(meta["deviceId"], vlmr->getMetaInfo()["deviceId"]) << "the vendor id is kept";
    EXPECT_FALSE(meta["osVersion"].empty());

    // The version is the number 42, not text, so it must come out as empty text and not as "42".
    platform::foundation::Bundle::main().setInfoDictionary(json{{"CFBundleName", "Host"}, {"CFBundleVersion", 42}});
    meta = vlmr->getMetaInfo();
    EXPECT_EQ(meta["appName"], "Host");
    EXPECT_EQ(meta["appVersion"], "") << "a version that is not text";
    platform::foundation::Bundle::main().setInfoDictionary(json{{"CFBundleVersion", "7.1"}});
    EXPECT_EQ(vlmr->getMetaInfo()["appVersion"], "7.1");
    // Compares the whole map, so the entry object and `Core` must agree on each entry, the device
    // id included.
    EXPECT_EQ(vlmr->getMetaInfo(), Core().getDeviceId());
}

TEST_F(VLMRTest, SharedInstanceIsOneObjectUntilTheHostReplacesIt) {
    auto first = VLMR::sharedInstance();
    EXPECT_EQ(first, VLMR::sharedInstance());
    auto mine = std::make_shared<VLMR>();
    VLMR::setSharedInstance(mine);
    EXPECT_EQ(VLMR::sharedInstance(), mine);
    // The instance is shared by the whole process, so the first one is put back for later tests.
    // The checks above use EXPECT, which carries on after a failure, so this line is still
    // reached.
    VLMR::setSharedInstance(first);
}

}  // namespace
}  // namespace velmora
