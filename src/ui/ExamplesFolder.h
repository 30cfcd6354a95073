#pragma once
// The example cases shipped with the program: the folder that holds them,
// found from the program's own folder, and the cases in it with the titles
// their menu shows.

#include <QString>
#include <vector>

// Where a build puts the examples.
struct ExamplesLayout {
  // From the program's folder to the installed examples, as installed
  // ("../share/rootwise/examples" for the usual prefixes).
  QString installedRelative;
  // A program run from inside `buildDir` uses `sourceExamples` when the
  // installed folder is missing; both empty in a build without that
  // fallback (a package's, whose build tree is gone once it is installed).
  QString buildDir;
  QString sourceExamples;
};

struct ExamplesFolder {
  QString path;    // the folder found, else empty
  QString reason;  // when none is found: why, for the user
  bool Found() const { return !path.isEmpty(); }
};

// The layout compiled into this program.
ExamplesLayout BuiltExamplesLayout();

// The examples folder for a program in `programDir`.
ExamplesFolder FindExamplesFolder(const QString& programDir, const ExamplesLayout& layout);
// The examples folder for the running program.
ExamplesFolder FindExamplesFolder();

struct ExampleCase {
  QString path;         // the case file, a full path
  QString title;        // the menu's text
  QString description;  // the file's description; empty when it cannot be read
};

// A folder holds far fewer examples than this; the rest of a huge one is
// left out of the menu, which says so.
inline constexpr int kMaxListedExamples = 100;

struct ExampleList {
  std::vector<ExampleCase> cases;  // in the order of their number prefixes
  int leftOut = 0;                 // .ini files past kMaxListedExamples
};

// The .ini files of `folder`: those named "NN-..." by their number NN, then
// the others by name.
ExampleList ListExamples(const QString& folder);

// The example's title: its description's first sentence, or, for a
// description without a short one, the file's name less its number and
// extension, in words.
QString ExampleTitle(const QString& description, const QString& fileName);
