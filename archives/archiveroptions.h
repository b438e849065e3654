// The switches and settings of an archive request, one published property per archiver switch.
// -1 (or the one-character string holding 0, NotGiven) means "switch not given".
#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "classes.h"
#include "stringlist.h"

// The value of a text switch that is not given (an empty text is a given, empty value).
inline const std::string NotGiven(1, '\0');

enum TPackFilter : uint8_t { pfArchiver, pfComponent };
enum TResFileUse : uint8_t { ruOnPack, ruOnUnpack, ruOnRemoveItem, ruOnUpdate };
// A set of TResFileUse: bit n for value n.
using TResFileUsage = uint8_t;
constexpr TResFileUsage ResFileUsageOf(TResFileUse use) { return static_cast<TResFileUsage>(1u << use); }
constexpr bool InResFileUsage(TResFileUsage usage, TResFileUse use) { return (usage & ResFileUsageOf(use)) != 0; }

class TArchiverOptions;

// One published property: its name, where it lives, and its streaming default. An ordinal with
// a declared default is written only when it differs from it; one without is always written;
// texts are written when not empty, the list when it has lines.
struct TOptionProperty {
  using Member = std::variant<int8_t TArchiverOptions::*, std::string TArchiverOptions::*,
                              TStringList TArchiverOptions::*, TPackFilter TArchiverOptions::*,
                              TResFileUsage TArchiverOptions::*>;
  const char* Name;
  Member Field;
  bool HasDefault;
  int Default;
};

class TArchiverOptions : public TPersistent {
 public:
  TArchiverOptions();
  TArchiverOptions(const TArchiverOptions&) = delete;
  TArchiverOptions& operator=(const TArchiverOptions&) = delete;

  // Every property back to its default, jx emptied.
  void init();
  // Properties in declaration order (also the streaming order).
  static const std::vector<TOptionProperty>& Properties();
  // Whether streaming writes this property of this object.
  bool IsStored(const TOptionProperty& property) const;

  int8_t a, c, e, f, h, i, l, m, n, o, p, r, s, t, u;
  std::string w;
  int8_t x, y, z, jc, jd, je, jf, jh, ji, jm, jn;
  std::string jo, job;
  int8_t jp, jr, jsb, jsc, jsd, jse, jsf, jsl, jso, jss, jst, jsv, jsz, jw;
  TStringList jx;
  int8_t jyc, jyd, jyk, jyn, jyo;
  std::string jz;
  int8_t ga, gd, ge, gf, gj, gm, gn, go, gp;
  std::string gr;
  int8_t gs, gu, gw;
  std::string UserOptions;
  std::string UserFileList;
  TPackFilter PackFilter;
  std::string ResFileName;
  TResFileUsage ResFileUsage;

 protected:
  // Copies every property into another TArchiverOptions; other classes go to the base.
  void AssignTo(TPersistent& Dest) const override;
};
