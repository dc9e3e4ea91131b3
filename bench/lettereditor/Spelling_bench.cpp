// Spell-checking a 50-page German letter (about 20,000 words of a vocabulary of about 3,000, one
// word in 40 misspelt): the live
// check of a registered letter editor from the first paragraph to the last (target: at least as
// many words per second as the hunspell command), and, in the same run, the `hunspell -l` command
// (Debian's hunspell package) listing the misspelt words of the same text. Each iteration of the
// live check starts with the spell component's remembered results dropped, its dictionaries
// loaded; the command loads its dictionary every time, so its figure is also given for the
// words alone (the run minus the run on an empty file).
#include "lettereditor/controller/uRVController.h"
#include "platform/richtext/RVEdit.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/spell/RVSpell3.h"
#include "platform/ui/Forms.h"

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr int Paragraphs = 1200;

const char* const kWords[] = {"Sehr",         "geehrte",     "Damen",
                              "und",          "Herren",      "vielen",
                              "Dank",         "für",         "Ihre",
                              "Anfrage",      "vom",         "Montag",
                              "wir",          "haben",       "Ihr",
                              "Angebot",      "geprüft",     "bestellen",
                              "die",          "Rollos",      "nach",
                              "Maß",          "Lieferung",   "erfolgt",
                              "in",           "der",         "nächsten",
                              "Woche",        "bitte",       "prüfen",
                              "Sie",          "Maße",        "vor",
                              "Montage",      "Preis",       "beträgt",
                              "Euro",         "zuzüglich",   "Mehrwertsteuer",
                              "Zahlung",      "innerhalb",   "von",
                              "Tagen",        "ohne",        "Abzug",
                              "freundlichen", "Grüßen",      "Fenster",
                              "Tür",          "Plissee",     "Jalousie",
                              "Markise",      "Auftrag",     "Bestätigung",
                              "Rechnung",     "Kunde",       "schicken",
                              "gerne",        "weitere",     "Unterlagen",
                              "Fragen",       "stehen",      "jederzeit",
                              "zur",          "Verfügung",   "Termin",
                              "vereinbaren",  "telefonisch", "erreichbar",
                              "Büro",         "Mitarbeiter", "Farbe",
                              "weiß",         "grau",        "Stoff",
                              "Breite",       "Höhe"};
const char* const kMisspelt[] = {"Anfrrage", "habben",      "Bestelung", "Liefrung",    "Rechnnung",
                                 "Monntage", "freundlchen", "Grüsen",    "Unterlaagen", "Termiin"};

// A letter's vocabulary is larger than the common words above: every 25th entry of the German
// main dictionary joins them (about 3,000 words), and a misspelling doubles a letter of one.
std::vector<std::string> Vocabulary() {
  std::vector<std::string> words(std::begin(kWords), std::end(kWords));
  std::ifstream dictionary("/usr/share/hunspell/de_DE.dic", std::ios::binary);
  std::string line;
  std::getline(dictionary, line); // the entry count
  for (int n = 0; std::getline(dictionary, line); ++n) {
    if (n % 25 != 0) continue;
    line = line.substr(0, line.find('/'));
    if (line.size() < 3 || line.find_first_of("0123456789.-'\\ ") != std::string::npos) continue;
    words.push_back(line);
  }
  return words;
}

// The letter's paragraphs (1252), the same every run.
std::vector<AnsiString> LetterParagraphs(int& words) {
  static const std::vector<std::string> vocabulary = Vocabulary();
  std::vector<AnsiString> paragraphs;
  unsigned seed = 12345;
  words = 0;
  const auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int p = 0; p < Paragraphs; ++p) {
    std::string text;
    const int count = 12 + static_cast<int>(next() % 10);
    for (int w = 0; w < count; ++w) {
      const bool wrong = next() % 40 == 0;
      // Half the words are the common ones, half from the larger vocabulary.
      std::string word = next() % 2 == 0 ? std::string(kWords[next() % std::size(kWords)])
                                         : vocabulary[next() % vocabulary.size()];
      if (wrong) {
        word = kMisspelt[next() % std::size(kMisspelt)];
        if (next() % 2 == 0) {
          word = vocabulary[next() % vocabulary.size()];
          word.insert(word.size() / 2, 1, word[word.size() / 2]);
        }
      }
      if (!text.empty()) text += w % 7 == 6 ? ", " : " ";
      text += word;
      ++words;
    }
    paragraphs.push_back(Utf8ToAnsi(text + "."));
  }
  return paragraphs;
}

struct LetterForm {
  LetterForm() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "spelling-bench";
    std::filesystem::create_directories(folder);
    SetHostFolder(FromNativePath(folder.string()) + "\\");
    SetLibraryMode(true);
    form.SetBounds(0, 0, 800, 600);
    ProviderApplication = &form;
    editor = new TRVEdit(&form);
    editor->SetParent(&form);
    editor->SetAlign(alClient);
    ApplyEditorOptions(editor);
    TRulerPair rulers;
    RegisterEditors({editor}, {}, {}, {}, rulers, nullptr, &form, TTextBlockEvent(), nullptr);
    for (const AnsiString& paragraph : LetterParagraphs(Words))
      editor->AddNL(paragraph, 0, 0);
    editor->Format();
    Spell = ExistingController()->RVSpell31;
  }
  TForm form{nullptr};
  TRVEdit* editor = nullptr;
  TRVSpell3* Spell = nullptr;
  int Words = 0;
};

LetterForm& Letter() {
  static LetterForm letter;
  return letter;
}

void BM_LiveSpellingOfA50PageLetter(benchmark::State& state) {
  LetterForm& letter = Letter();
  std::size_t marks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    letter.Spell->ReloadDictionaries();
    letter.Spell->IsWordValid("Haus"); // the dictionaries loaded, nothing remembered
    letter.editor->ClearLiveSpellingResults();
    state.ResumeTiming();
    letter.editor->CompleteLiveSpelling();
    marks = letter.editor->LiveSpellingMarks().size();
  }
  state.counters["words"] = letter.Words;
  state.counters["marked"] = static_cast<double>(marks);
  state.counters["words/s"] = benchmark::Counter(static_cast<double>(letter.Words) *
                                                     static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LiveSpellingOfA50PageLetter)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs `hunspell -d de_DE -l FILE` (no shell) and returns its wall time in seconds; -1 when the
// command is missing or fails.
double RunHunspell(const std::string& file, std::size_t* lines) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> arguments{"hunspell", "-d", "de_DE", "-i", "utf-8", "-l", file};
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "hunspell", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::size_t count = 0;
  char buffer[4096];
  for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
    count += static_cast<std::size_t>(std::count(buffer, buffer + n, '\n'));
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  if (lines != nullptr) *lines = count;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_HunspellCommandOnTheSameText(benchmark::State& state) {
  int words = 0;
  const std::vector<AnsiString> paragraphs = LetterParagraphs(words);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "spelling-bench";
  std::filesystem::create_directories(folder);
  const std::string text = (folder / "letter.txt").string();
  const std::string empty = (folder / "empty.txt").string();
  {
    std::ofstream file(text, std::ios::binary);
    for (const AnsiString& paragraph : paragraphs)
      file << AnsiToUtf8(paragraph) << "\n";
    std::ofstream(empty, std::ios::binary);
  }
  double load = 0, run = 0;
  std::size_t misspelt = 0;
  for (auto _ : state) {
    const double whole = RunHunspell(text, &misspelt);
    const double dictionary = RunHunspell(empty, nullptr);
    if (whole < 0 || dictionary < 0) {
      state.SkipWithError("the hunspell command is missing (./dev setup installs it)");
      return;
    }
    state.SetIterationTime(whole);
    run += whole;
    load += dictionary;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["words"] = words;
  state.counters["listed"] = static_cast<double>(misspelt);
  state.counters["words/s"] = words * iterations / run;
  state.counters["words/s without load"] = run > load ? words * iterations / (run - load) : 0.0;
}
BENCHMARK(BM_HunspellCommandOnTheSameText)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
