/*
 * Reads XML into a tree of elements that own their text, attributes and children, and offers
 * lookups by namespace and local name. Each element also carries the prefix declarations in force
 * where it stood, so a qualified name in its text can still be resolved after the element was
 * copied out of its document. The lookups return pointers into the tree, which are valid only
 * while the element they were asked on lives unchanged.
 */
#include "inputs/onvif/xml_element.h"

#include <QXmlStreamReader>

namespace corvexa::inputs::onvif {
namespace {

// The deepest ONVIF answer nests about a dozen levels; far deeper input is
// garbage or hostile, and the tree's destructor recurses once per level.
constexpr int MAX_DEPTH = 64;

}  // namespace

std::optional<XmlElement> XmlElement::parse(const QByteArray& xml, QString* problem) {
  const auto fail = [problem](const QString& why) -> std::optional<XmlElement> {
    if (problem) *problem = why;
    return std::nullopt;
  };
  QXmlStreamReader reader(xml);
  // The stack of elements whose end tag has not been read. For <a><b/>t</a>, a and b are pushed,
  // the end of b moves it into a's children, "t" is added to a's text, and the end of a leaves the
  // stack empty and makes a the root.
  std::vector<XmlElement> open;
  std::optional<XmlElement> root;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement: {
        if (root) return fail(QStringLiteral("more than one document element"));
        // With 64 elements open, a 65th level is refused before it is built.
        if (open.size() >= size_t(MAX_DEPTH)) {
          return fail(QStringLiteral("elements nested deeper than %1 levels").arg(MAX_DEPTH));
        }
        XmlElement element;
        element.namespace_uri_ = reader.namespaceUri().toString();
        element.name_ = reader.name().toString();
        // Starts from the parent's declarations; insert then replaces a prefix that this element
        // binds anew, without touching the parent's own scope.
        element.scope_ = open.empty() ? QHash<QString, QString>{} : open.back().scope_;
        for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations()) {
          element.scope_.insert(declaration.prefix().toString(),
                                declaration.namespaceUri().toString());
        }
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
          element.attributes_.push_back({attribute.namespaceUri().toString(),
                                         attribute.name().toString(),
                                         attribute.value().toString()});
        }
        open.push_back(std::move(element));
        break;
      }
      case QXmlStreamReader::EndElement: {
        // The element is moved out before pop_back destroys its slot, and only then is back() the
        // parent.
        XmlElement done = std::move(open.back());
        open.pop_back();
        if (open.empty()) {
          root = std::move(done);
        } else {
          open.back().children_.push_back(std::move(done));
        }
        break;
      }
      case QXmlStreamReader::Characters:
        // Text is appended because it can arrive in several pieces, for instance before and after
        // a child element. Text outside the root is dropped.
        if (!open.empty()) open.back().text_ += reader.text();
        break;
      default: break;
    }
  }
  // An error also ends the loop, so it must be ruled out first: cut-off input would otherwise be
  // reported as having no element, and junk after a complete root would be accepted.
  if (reader.hasError()) {
    return fail(QStringLiteral("not well-formed XML at line %1, column %2: %3")
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber())
                    .arg(reader.errorString()));
  }
  if (!root) return fail(QStringLiteral("no XML element"));
  return root;
}

QString XmlElement::attribute(const QString& name, const QString& namespace_uri) const {
  for (const Attribute& attribute : attributes_) {
    // An attribute written without a prefix has no namespace, even where a default namespace is
    // declared, so it is found with an empty namespace_uri. A missing attribute and an empty value
    // both come back as an empty string.
    if (attribute.name == name && attribute.namespace_uri == namespace_uri) return attribute.value;
  }
  return {};
}

// Looks at direct children only and returns the first match in document order, or null.
const XmlElement* XmlElement::child(const QString& namespace_uri, const QString& name) const {
  for (const XmlElement& element : children_) {
    if (element.is(namespace_uri, name)) return &element;
  }
  return nullptr;
}

std::vector<const XmlElement*> XmlElement::children(const QString& namespace_uri,
                                                    const QString& name) const {
  std::vector<const XmlElement*> found;
  for (const XmlElement& element : children_) {
    if (element.is(namespace_uri, name)) found.push_back(&element);
  }
  return found;
}

// Searches depth first and leaves out this element itself. A deeper match under an earlier child
// wins over a later direct child: in <r><a><t/></a><t/></r> the t inside a is returned.
const XmlElement* XmlElement::descendant(const QString& namespace_uri, const QString& name) const {
  for (const XmlElement& element : children_) {
    if (element.is(namespace_uri, name)) return &element;
    if (const XmlElement* below = element.descendant(namespace_uri, name)) return below;
  }
  return nullptr;
}

std::optional<XmlName> XmlElement::text_as_name() const {
  const QString qualified = text();
  if (qualified.isEmpty()) return std::nullopt;
  const qsizetype colon = qualified.indexOf(u':');
  const QString prefix = colon < 0 ? QString() : qualified.left(colon);
  const QString local = colon < 0 ? qualified : qualified.mid(colon + 1);
  // Without a colon the prefix is empty, which is the key of the default namespace. With ter bound
  // to the ONVIF error namespace, "ter:NotAuthorized" gives that URI and "NotAuthorized".
  const auto uri = scope_.constFind(prefix);
  if (uri == scope_.constEnd()) {
    // An undeclared prefix: no namespace can be claimed for it.
    if (colon >= 0) return std::nullopt;
    // Unprefixed text with no default namespace in scope is still a valid name, one without a
    // namespace.
    return XmlName{QString(), local};
  }
  return XmlName{*uri, local};
}

}  // namespace corvexa::inputs::onvif
