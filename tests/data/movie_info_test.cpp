// Movie details in their stored JSON form, and the number cleaning every
// stored JSON text goes through.

#include "data/movie_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace torvel {
namespace {

using Json = nlohmann::ordered_json;

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SanitizeJsonNumbers, NonFiniteNumbersBecomeNullInPlace)
{
    Json value = Json::object();
    value["a"] = std::nan("");
    value["b"] = Json::array({1.5, kInf, Json{{"c", -kInf}}});
    value["d"] = "text";
    value["e"] = 3;

    const Json clean = sanitizeJsonNumbers(value);
    EXPECT_EQ(clean.dump(), R"({"a":null,"b":[1.5,null,{"c":null}],"d":"text","e":3})");
    // Key order survives.
    Json ordered = Json::object();
    ordered["z"] = 1;
    ordered["a"] = kInf;
    EXPECT_EQ(sanitizeJsonNumbers(ordered).dump(), R"({"z":1,"a":null})");
    EXPECT_EQ(sanitizeJsonNumbers(Json(kInf)), Json(nullptr));
    EXPECT_EQ(sanitizeJsonNumbers(Json("x")), Json("x"));
}

TEST(StoredJsonText, EncodingFailureIsNone)
{
    Json value = Json::object();
    value["v"] = std::nan("");
    EXPECT_EQ(storedJsonText(value), QStringLiteral(R"({"v":null})"));
    // A byte sequence that is not UTF-8 cannot be encoded.
    EXPECT_EQ(storedJsonText(Json(std::string("\xFF\xFE"))), std::nullopt);
}

TEST(MovieInfoJson, StoredFormHasAllKeysInOrder)
{
    MovieInfo info;
    info.plot = "A plot";
    info.durationSec = 5400;
    info.backdrops = {"http://img/1.jpg", "http://img/2.jpg"};
    info.tmdbId = "603";
    info.rating = 8.25;
    info.country = "US";
    const Json json = info.toJson();
    EXPECT_EQ(json.dump(),
              R"({"plot":"A plot","cast":null,"director":null,"genre":null,"releaseDate":null,"durationSec":5400,)"
              R"("backdrops":["http://img/1.jpg","http://img/2.jpg"],"trailer":null,"tmdbId":"603","rating":8.25,)"
              R"("ext":null,"poster":null,"country":"US"})");
    EXPECT_EQ(movieInfoFromJson(json), info);
}

TEST(MovieInfoJson, ReadsStoredTextsLeniently)
{
    EXPECT_FALSE(movieInfoFromJson(Json::array()));
    EXPECT_FALSE(movieInfoFromJson(Json("plot")));
    EXPECT_FALSE(movieInfoFromJson(Json(nullptr)));

    const auto commaRating = movieInfoFromJson(Json{{"rating", "7,5"}});
    ASSERT_TRUE(commaRating);
    MovieInfo expected;
    expected.rating = 7.5;
    EXPECT_EQ(*commaRating, expected);
    EXPECT_TRUE(commaRating->backdrops.isEmpty());

    const auto mixed = movieInfoFromJson(Json::parse(R"({
        "plot": "", "cast": 12, "director": true, "genre": ["x"], "durationSec": "5400.9",
        "backdrops": "http://img/only.jpg", "tmdbId": 603, "rating": "1,234.5", "ext": {"a": 1}
    })"));
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->plot, "");
    EXPECT_EQ(mixed->cast, "12");
    EXPECT_EQ(mixed->director, "true");
    EXPECT_EQ(mixed->genre, std::nullopt);
    EXPECT_EQ(mixed->durationSec, 5400);
    EXPECT_EQ(mixed->backdrops, QStringList{"http://img/only.jpg"});
    EXPECT_EQ(mixed->tmdbId, "603");
    EXPECT_EQ(mixed->rating, std::nullopt) << "a comma is a decimal comma only when there is no point";
    EXPECT_EQ(mixed->ext, std::nullopt);
}

TEST(MovieInfoJson, RatingReadsNumbersAndDecimalTextsOnly)
{
    const struct {
        Json value;
        std::optional<double> rating;
    } cases[] = {
        {7, 7.0},      {6.5, 6.5},  {"6.5", 6.5},     {" 6,5 ", 6.5},
        {"-1", -1.0},  {".5", 0.5}, {"1e1", 10.0},    {"", {}},
        {"  ", {}},    {"NaN", {}}, {"Infinity", {}}, {"7/10", {}},
        {"1e999", {}}, {true, {}},  {nullptr, {}},    {Json::array({7}), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(movieInfoFromJson(Json{{"rating", c.value}})->rating, c.rating) << c.value.dump();
}

TEST(MovieInfoJson, NanRatingIsStoredAsNullAndReadsAbsent)
{
    MovieInfo info;
    info.rating = std::nan("");
    const auto text = storedJsonText(info.toJson());
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("\"rating\":null")));
    const auto back = movieInfoFromJson(Json::parse(text->toStdString()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rating, std::nullopt);
}

TEST(MovieInfoText, NamesTheIdDurationAndRating)
{
    MovieInfo info;
    EXPECT_EQ(info.toString(), "MovieInfo(tmdbId: null, durationSec: null, rating: null)");
    info.tmdbId = "603";
    info.durationSec = 8160;
    info.rating = 8.0;
    EXPECT_EQ(info.toString(), "MovieInfo(tmdbId: 603, durationSec: 8160, rating: 8.0)");
    info.rating = 7.25;
    EXPECT_EQ(info.toString(), "MovieInfo(tmdbId: 603, durationSec: 8160, rating: 7.25)");
}

} // namespace
} // namespace torvel
