#pragma once

#include <cstddef>
#include <string>

namespace platform::ui {

class TextField;

// What a text field asks of and tells its delegate. Every question's default answer lets the
// field go on.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    // `location`/`length` in bytes of the current text; `replacement` the text that would go there.
    virtual bool textFieldShouldChangeCharacters(TextField&, std::size_t /*location*/, std::size_t /*length*/,
                                                 const std::string& /*replacement*/) {
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

}  // namespace platform::ui
