#include "model/singular_name.hpp"

#include <algorithm>
#include <span>
#include <utility>

namespace tabulon {
namespace {

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLetter(char c) { return isLower(c) || isUpper(c); }
char lower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// Words whose plural is the word itself, or that have none.
constexpr std::string_view kUncountable[] = {
    "advice",    "aircraft", "analytics",   "baggage",   "data",      "deer",      "economics",
    "equipment", "evidence", "feedback",    "firmware",  "fish",      "furniture", "hardware",
    "homework",  "info",     "information", "knowledge", "logistics", "luggage",   "mathematics",
    "media",     "metadata", "money",       "moose",     "music",     "news",      "personnel",
    "physics",   "police",   "research",    "rice",      "series",    "sheep",     "software",
    "species",   "staff",    "swine",       "traffic",   "trivia",
};

// Singular words the suffix rules would take for plurals.
constexpr std::string_view kSingularEndingInS[] = {
    "alias", "atlas", "bias", "canvas", "chaos", "corps", "gas", "lens", "means",
};

// Plurals the suffix rules get wrong, with their singular.
constexpr std::pair<std::string_view, std::string_view> kIrregular[] = {
    {"abuses", "abuse"},       {"aliases", "alias"},
    {"analyses", "analysis"},  {"atlases", "atlas"},
    {"axes", "axis"},          {"biases", "bias"},
    {"caches", "cache"},       {"calves", "calf"},
    {"calories", "calorie"},   {"canoes", "canoe"},
    {"canvases", "canvas"},    {"children", "child"},
    {"cookies", "cookie"},     {"crises", "crisis"},
    {"criteria", "criterion"}, {"diagnoses", "diagnosis"},
    {"elves", "elf"},          {"excuses", "excuse"},
    {"feet", "foot"},          {"foes", "foe"},
    {"fuses", "fuse"},         {"gases", "gas"},
    {"geese", "goose"},        {"halves", "half"},
    {"indices", "index"},      {"knives", "knife"},
    {"leaves", "leaf"},        {"lenses", "lens"},
    {"lives", "life"},         {"loaves", "loaf"},
    {"matrices", "matrix"},    {"men", "man"},
    {"mice", "mouse"},         {"movies", "movie"},
    {"niches", "niche"},       {"oxen", "ox"},
    {"people", "person"},      {"phenomena", "phenomenon"},
    {"quizzes", "quiz"},       {"refuses", "refuse"},
    {"selves", "self"},        {"shelves", "shelf"},
    {"shoes", "shoe"},         {"synopses", "synopsis"},
    {"teeth", "tooth"},        {"theses", "thesis"},
    {"thieves", "thief"},      {"toes", "toe"},
    {"vertices", "vertex"},    {"wives", "wife"},
    {"wolves", "wolf"},        {"women", "woman"},
    {"zombies", "zombie"},     {"menus", "menu"},
    {"gurus", "guru"},
};

bool contains(std::span<const std::string_view> words, std::string_view word) {
  return std::ranges::find(words, word) != words.end();
}

bool isVowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// The singular of `word` in lower case; `word` itself when it is no plural
// the rules know.
std::string singularWord(const std::string& word) {
  if (contains(kUncountable, word) || contains(kSingularEndingInS, word)) return word;
  for (const auto& [plural, singular] : kIrregular) {
    if (plural == word) return std::string(singular);
  }
  const auto drop = [&](std::size_t n) { return word.substr(0, word.size() - n); };
  const auto ends = [&](std::string_view suffix) { return word.ends_with(suffix); };
  if (word.size() < 2 || !ends("s") || ends("ss") || ends("us") || ends("is")) return word;
  // categories, but ties and pies.
  if (ends("ies")) return word.size() > 4 ? drop(3) + "y" : drop(1);
  if (ends("sses") || ends("xes") || ends("ches") || ends("shes") || ends("zzes") || ends("oes")) {
    return drop(2);
  }
  // statuses, bonuses, buses; but causes, houses, clauses.
  if (ends("uses") && (word.size() == 4 || !isVowel(word[word.size() - 5]))) {
    return word.size() == 4 ? "use" : drop(2);
  }
  return drop(1);
}

// Where the last word of `name` starts, or name.size() when it has none.
std::size_t lastWordStart(std::string_view name) {
  std::size_t start = name.size();
  while (start > 0 && isLower(name[start - 1])) --start;
  if (start == name.size() || (start + 1 == name.size() && name.back() == 's')) {
    // No lower-case tail, or only an "s" after capitals: the trailing run
    // of capitals is the word ("ORDERS", "IDs").
    while (start > 0 && isUpper(name[start - 1])) --start;
  } else if (start > 0 && isUpper(name[start - 1])) {
    --start;
  }
  return start;
}

}  // namespace

std::string singularName(std::string_view name) {
  const std::size_t start = lastWordStart(name);
  const std::string_view word = name.substr(start);
  // Ending in a digit or another character, or in a word of other letters.
  if (word.size() < 2 || !isLetter(name.back())) return std::string(name);
  if (start > 0 && static_cast<unsigned char>(name[start - 1]) >= 0x80) return std::string(name);

  std::string singular;
  const bool acronym_plural = word.size() > 2 && word.back() == 's' &&
                              std::ranges::all_of(word.substr(0, word.size() - 1), isUpper);
  if (acronym_plural) {
    singular = std::string(word.substr(0, word.size() - 1));
  } else {
    std::string lowered;
    for (const char c : word) lowered += lower(c);
    singular = singularWord(lowered);
    // Keep the word's own letters where they stay, in their case; new ones
    // take the case of its last letter.
    const bool capitals = isUpper(word.back());
    for (std::size_t i = 0; i < singular.size(); ++i) {
      if (i < word.size() && lower(word[i]) == singular[i]) {
        singular[i] = word[i];
      } else if (capitals) {
        singular[i] = upper(singular[i]);
      }
    }
  }
  return std::string(name.substr(0, start)) + singular;
}

}  // namespace tabulon
