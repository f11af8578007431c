#pragma once

#include <QString>

namespace tessora {

class ScriptedScenario;

// The scenarios of --test-scenario. Each adds its steps to the run and answers false when its argument
// does not suit it.
namespace ScriptedScenarios {

//   import-and-search:<word>  "ready <import folder>" once the library window shows; then, once the
//                             document list shows a document, types the word into the search field
//                             (after Strg+F) and waits until the list shows that document as the hit:
//                             "found <name>", then Strg+Q.
bool importAndSearch(ScriptedScenario& s, const QString& word);
//   expect:<name>             once the list shows a document of that name: "found <name>", then Strg+Q.
bool expect(ScriptedScenario& s, const QString& name);
//   first-paint               "painted" once the library window's document list column has been
//                             drawn, then the application quits.
//   first-paint:window        the same once the main window has first been drawn, whatever it shows
//                             (the notice of the library's opening).
bool firstPaint(ScriptedScenario& s, const QString& argument);

}  // namespace ScriptedScenarios
}  // namespace tessora
