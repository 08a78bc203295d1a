// The option-list grammar: a table of well-formed lists with what they hold, a table of malformed
// ones with the reason given, and the exception the binding's operations raise for them.
#include "quillet/pdf/option_list.h"

#include <gtest/gtest.h>

#include <functional>

#include "quillet/pdf/pdflib.h"

using pdfbinding::Option;
using pdfbinding::OptionList;
using pdfbinding::OptionListError;

namespace {

// A list written back in one canonical form: key=word or key={items}, nested lists braced.
std::string Describe(const pdfbinding::OptionValue& value) {
  // An unbraced value is written as its text. A braced one recurses with single spaces between
  // items, so items x and braced y come out as "{x {y}}".
  if (!value.braced) return value.text;
  std::string out = "{";
  for (std::size_t i = 0; i < value.items.size(); ++i) out += (i ? " " : "") + Describe(value.items[i]);
  return out + "}";
}

// Options are joined with ';' and no leading separator, so an empty list gives "". That is what
// the "" and "   " rows expect.
std::string Describe(const OptionList& list) {
  std::string out;
  for (const Option& option : list.Options())
    out += (out.empty() ? "" : ";") + option.key + "=" + Describe(option.value);
  return out;
}

// Each row pairs an input with its canonical form from Describe. The rows show that tabs and
// newlines separate options like spaces, that keys come back lower-cased, and that a repeated key
// keeps only its last value.
TEST(OptionListTest, WellFormedListsParse) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"blind=true", "blind=true"},
      {"  blind = false  ", "blind=false"},
      {"pagenumber=3", "pagenumber=3"},
      {"fontname={Times New Roman} fontsize=10", "fontname={Times New Roman};fontsize=10"},
      {"fillcolor={rgb 0.000000 0.500000 1.000000}", "fillcolor={rgb 0.000000 0.500000 1.000000}"},
      {"destination={type=fitwidth page=12}", "destination={type=fitwidth page=12}"},
      {"action={activate 3} highlight=none linewidth=0", "action={activate 3};highlight=none;linewidth=0"},
      {"boxsize={464 371} position={50 100} fitmethod=auto orientate=north",
       "boxsize={464 371};position={50 100};fitmethod=auto;orientate=north"},
      {"a={{x y} {z {w}}}", "a={{x y} {z {w}}}"},
      {"a={}", "a={}"},
      {"FontSize=12", "fontsize=12"},
      {"a=1 a=2", "a=2"},
      {"begoptlistchar=none", "begoptlistchar=none"},
      {"destname=BOOKMARK12", "destname=BOOKMARK12"},
      {"type=fixed left=1 top=770", "type=fixed;left=1;top=770"},
      {"a=\t1\nb=2", "a=1;b=2"},
  };
  // SCOPED_TRACE attaches the input text to any failure, so a failing row of the table can be told
  // apart from the others.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Describe of the parsed list must equal the expected string exactly, so a different separator
    // or spacing fails the row as well.
    EXPECT_EQ(Describe(OptionList::Parse(c.text)), c.expected);
  }
}

// Only a substring of the message is checked, so the parser may add position or context around the
// reason.
TEST(OptionListTest, MalformedListsAreRejectedWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"blind", "'=' expected after option 'blind'"},
      {"blind=", "value expected for option 'blind'"},
      {"=true", "option name expected"},
      {"fontname={Times New Roman", "unbalanced '{'"},
      {"a={x {y}", "unbalanced '{'"},
      {"a=x}", "option name expected, found '}'"},
      {"a=}", "unexpected '}'"},
      {"a={x}y", "blank expected after '}'"},
      {"a=1 -b=2", "option name expected, found '-'"},
      {"a={{{{{{{{{{{{{{{{{x}}}}}}}}}}}}}}}}}", "lists nested too deeply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // If Parse returns, ADD_FAILURE records it and the loop goes on to the next row. An
      // exception of any other type escapes the catch and ends the whole test.
      OptionList::Parse(c.text);
      ADD_FAILURE() << "no error";
    } catch (const OptionListError& error) {
      // what() is searched for the reason text, and the full message is printed when it is
      // missing.
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
}

// Every key looked up is present in the list, because Find's result is dereferenced without a
// check. Each reader throws OptionListError when the value does not fit its type.
TEST(OptionListTest, TypedReadsCheckTheirValues) {
  OptionList list =
      OptionList::Parse("b=TRUE n=-1.5 i=42 k=Center w={rgb 1 0 0} o={page=3 type=fitwidth} bad=1x");
  EXPECT_TRUE(OptionList::AsBool(*list.Find("b")));
  EXPECT_DOUBLE_EQ(OptionList::AsNumber(*list.Find("n")), -1.5);
  EXPECT_EQ(OptionList::AsInt(*list.Find("i")), 42);
  // AsKeyword returns the zero-based position among the allowed words. "Center" matches "center"
  // at position 2, so the match ignores case.
  EXPECT_EQ(OptionList::AsKeyword(*list.Find("k"), {"left", "right", "center"}), 2u);
  EXPECT_EQ(OptionList::AsWords(*list.Find("w")), (std::vector<std::string>{"rgb", "1", "0", "0"}));
  // A braced value made of key=value pairs reads as a nested list, from which page is read as an
  // integer.
  EXPECT_EQ(OptionList::AsInt(*OptionList::AsOptionList(*list.Find("o")).Find("page")), 3);
  // The rejections, in order: "1x" is not a number, -1.5 is neither a boolean nor an integer,
  // "Center" is not in {"left"}, and an unbraced 42 cannot be a list.
  EXPECT_THROW(OptionList::AsNumber(*list.Find("bad")), OptionListError);
  EXPECT_THROW(OptionList::AsBool(*list.Find("n")), OptionListError);
  EXPECT_THROW(OptionList::AsInt(*list.Find("n")), OptionListError);
  EXPECT_THROW(OptionList::AsKeyword(*list.Find("k"), {"left"}), OptionListError);
  EXPECT_THROW(OptionList::AsOptionList(*list.Find("i")), OptionListError);
}

// Each operation checks its list against the options it knows and names itself in the exception.
TEST(OptionListTest, OperationsRaiseExceptionsNamingThemselves) {
  // One PDFlib serves every row. The lambdas capture it by reference, and the exception's opaque
  // pointer must be its address.
  PDFlib pdf;
  struct Case {
    const char* api;
    std::function<void()> call;
    const char* reason;
  } cases[] = {
      {"create_textflow",
       [&] { pdf.create_textflow("x", "fontname={Times New Roman} encoding=auto fontsize=10 colour=red"); },
       "unknown option 'colour'"},
      {"create_textflow", [&] { pdf.create_textflow("x", "fontname={Times New Roman encoding=auto"); },
       "unbalanced '{'"},
      {"create_textflow",
       [&] { pdf.create_textflow("x", "fontname={Times New Roman} encoding=auto fontsize=ten"); },
       "option 'fontsize' needs a number"},
      {"create_textflow",
       [&] {
         pdf.create_textflow("x", "fontname={Times New Roman} encoding=auto fontsize=10 alignment=middle");
       },
       "needs one of left right center"},
      {"create_textflow",
       [&] {
         pdf.create_textflow("x",
                             "fontname={Times New Roman} encoding=auto fontsize=10 fillcolor={rgb 2 0 0}");
       },
       "colour components from 0 to 1"},
      {"load_font", [&] { pdf.load_font("Times New Roman", "auto", "fontwarning=maybe"); }, "true or false"},
      {"begin_document", [&] { pdf.begin_document("/tmp/x.pdf", "compatibility=1.4"); }, "unknown option"},
      {"set_parameter", [&] { pdf.set_parameter("nosuchparameter", "1"); }, "unknown parameter"},
  };
  // Every call must throw PDFlib::Exception. It must name the operation the row calls and carry
  // the reason in its message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    try {
      c.call();
      ADD_FAILURE() << "no exception";
    } catch (const PDFlib::Exception& e) {
      EXPECT_EQ(e.get_apiname(), c.api);
      EXPECT_NE(e.get_errmsg().find(c.reason), std::string::npos) << e.get_errmsg();
      // Either error number is accepted for every row. That covers both the option-list rows and
      // set_parameter's unknown-parameter row.
      EXPECT_TRUE(e.get_errnum() == PDFlib::kErrOptionList || e.get_errnum() == PDFlib::kErrParameter);
      EXPECT_EQ(e.get_opaque(), &pdf);
    }
  }
}

}  // namespace
