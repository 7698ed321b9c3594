// English names of the languages and countries whose locales are common on players'
// machines; any other code is shown as it stands.
#include <string>
#include <string_view>
#include <utility>

#include "launcher/core/sysinfo.h"

namespace ost {

namespace {

constexpr std::pair<std::string_view, std::string_view> kLanguages[] = {
    {"af", "Afrikaans"},  {"ar", "Arabic"},    {"be", "Belarusian"}, {"bg", "Bulgarian"},  {"bs", "Bosnian"},
    {"ca", "Catalan"},    {"cs", "Czech"},     {"cy", "Welsh"},      {"da", "Danish"},     {"de", "German"},
    {"el", "Greek"},      {"en", "English"},   {"eo", "Esperanto"},  {"es", "Spanish"},    {"et", "Estonian"},
    {"eu", "Basque"},     {"fa", "Persian"},   {"fi", "Finnish"},    {"fr", "French"},     {"ga", "Irish"},
    {"gl", "Galician"},   {"he", "Hebrew"},    {"hi", "Hindi"},      {"hr", "Croatian"},   {"hu", "Hungarian"},
    {"id", "Indonesian"}, {"is", "Icelandic"}, {"it", "Italian"},    {"ja", "Japanese"},   {"ka", "Georgian"},
    {"kk", "Kazakh"},     {"ko", "Korean"},    {"lt", "Lithuanian"}, {"lv", "Latvian"},    {"mk", "Macedonian"},
    {"ms", "Malay"},      {"mt", "Maltese"},   {"nb", "Norwegian"},  {"nl", "Dutch"},      {"nn", "Norwegian"},
    {"no", "Norwegian"},  {"pl", "Polish"},    {"pt", "Portuguese"}, {"ro", "Romanian"},   {"ru", "Russian"},
    {"sk", "Slovak"},     {"sl", "Slovenian"}, {"sq", "Albanian"},   {"sr", "Serbian"},    {"sv", "Swedish"},
    {"th", "Thai"},       {"tr", "Turkish"},   {"uk", "Ukrainian"},  {"vi", "Vietnamese"}, {"zh", "Chinese"},
};

constexpr std::pair<std::string_view, std::string_view> kCountries[] = {
    {"AR", "Argentina"},   {"AT", "Austria"},        {"AU", "Australia"},    {"BA", "Bosnia and Herzegovina"},
    {"BE", "Belgium"},     {"BG", "Bulgaria"},       {"BR", "Brazil"},       {"BY", "Belarus"},
    {"CA", "Canada"},      {"CH", "Switzerland"},    {"CL", "Chile"},        {"CN", "China"},
    {"CO", "Colombia"},    {"CZ", "Czech Republic"}, {"DE", "Germany"},      {"DK", "Denmark"},
    {"EE", "Estonia"},     {"EG", "Egypt"},          {"ES", "Spain"},        {"FI", "Finland"},
    {"FR", "France"},      {"GB", "United Kingdom"}, {"GR", "Greece"},       {"HK", "Hong Kong"},
    {"HR", "Croatia"},     {"HU", "Hungary"},        {"ID", "Indonesia"},    {"IE", "Ireland"},
    {"IL", "Israel"},      {"IN", "India"},          {"IS", "Iceland"},      {"IT", "Italy"},
    {"JP", "Japan"},       {"KR", "Korea"},          {"KZ", "Kazakhstan"},   {"LT", "Lithuania"},
    {"LU", "Luxembourg"},  {"LV", "Latvia"},         {"MX", "Mexico"},       {"MY", "Malaysia"},
    {"NL", "Netherlands"}, {"NO", "Norway"},         {"NZ", "New Zealand"},  {"PE", "Peru"},
    {"PH", "Philippines"}, {"PL", "Poland"},         {"PT", "Portugal"},     {"RO", "Romania"},
    {"RS", "Serbia"},      {"RU", "Russia"},         {"SA", "Saudi Arabia"}, {"SE", "Sweden"},
    {"SG", "Singapore"},   {"SI", "Slovenia"},       {"SK", "Slovakia"},     {"TH", "Thailand"},
    {"TR", "Turkey"},      {"TW", "Taiwan"},         {"UA", "Ukraine"},      {"US", "United States"},
    {"VE", "Venezuela"},   {"VN", "Vietnam"},        {"ZA", "South Africa"},
};

template <std::size_t N>
std::string Lookup(const std::pair<std::string_view, std::string_view> (&table)[N], std::string_view code)
{
    for (const auto& [key, name] : table)
        if (key == code)
            return std::string(name);
    return std::string(code);
}

}  // namespace

std::string EnglishLanguageName(std::string_view code) { return Lookup(kLanguages, code); }

std::string EnglishCountryName(std::string_view code) { return Lookup(kCountries, code); }

}  // namespace ost
