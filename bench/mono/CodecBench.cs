// The .NET side of the codec benchmark (bench/codec-vs-mono.sh): how long Mono's
// BinaryFormatter takes to write and read each benchmark value, alone and under Mono's
// GZipStream and AES, built the way the store's reference files are (scripts/make-store-refs).
// Prints one line per case: path value encode_ns decode_ns (the fastest of several rounds).
//   mcs -out:codec-bench.exe CodecBench.cs && mono codec-bench.exe
using System;
using System.Diagnostics;
using System.IO;
using System.IO.Compression;
using System.Runtime.Serialization.Formatters.Binary;
using System.Security.Cryptography;
using System.Text;

static class CodecBench {
  const string Key = "k";
  const string Iv = "0123456789abcdefXYZ";

  static string Fit(string s, int n) { return s.PadRight(n, ' ').Substring(0, n); }

  // A fresh cipher object for every call, as the store makes one.
  static Rijndael CreateAes() {
    var aes = new RijndaelManaged();
    aes.BlockSize = 128;
    aes.KeySize = 128;
    aes.Mode = CipherMode.CBC;
    aes.Padding = PaddingMode.PKCS7;
    string k = Fit(Key, 32);
    aes.Key = Encoding.UTF8.GetBytes(k);
    aes.IV = Encoding.UTF8.GetBytes(Fit(Iv, 16));
    return aes;
  }

  static byte[] Encode(object value, bool gzip, bool aes) {
    byte[] bytes;
    using (var ms = new MemoryStream()) {
      new BinaryFormatter().Serialize(ms, value);
      bytes = ms.ToArray();
    }
    if (gzip) {
      using (var ms = new MemoryStream()) {
        using (var gz = new GZipStream(ms, CompressionMode.Compress)) gz.Write(bytes, 0, bytes.Length);
        bytes = ms.ToArray();
      }
    }
    if (aes) {
      using (var a = CreateAes())
      using (var enc = a.CreateEncryptor())
        bytes = enc.TransformFinalBlock(bytes, 0, bytes.Length);
    }
    return bytes;
  }

  static object Decode(byte[] bytes, bool gzip, bool aes) {
    if (aes) {
      using (var a = CreateAes())
      using (var dec = a.CreateDecryptor())
        bytes = dec.TransformFinalBlock(bytes, 0, bytes.Length);
    }
    if (gzip) {
      using (var input = new MemoryStream(bytes))
      using (var gz = new GZipStream(input, CompressionMode.Decompress))
      using (var output = new MemoryStream()) {
        gz.CopyTo(output);
        bytes = output.ToArray();
      }
    }
    using (var ms = new MemoryStream(bytes)) return new BinaryFormatter().Deserialize(ms);
  }

  // Nanoseconds per call: the fastest of several rounds of about 50 ms each.
  static double Time(Action f) {
    for (int i = 0; i < 200; ++i) f();  // compiled and warm
    int n = 1;
    var sw = new Stopwatch();
    for (;;) {
      sw.Restart();
      for (int i = 0; i < n; ++i) f();
      sw.Stop();
      if (sw.Elapsed.TotalMilliseconds > 50) break;
      n *= 2;
    }
    double best = double.MaxValue;
    for (int round = 0; round < 7; ++round) {
      sw.Restart();
      for (int i = 0; i < n; ++i) f();
      sw.Stop();
      best = Math.Min(best, sw.Elapsed.TotalMilliseconds * 1e6 / n);
    }
    return best;
  }

  static int Main(string[] args) {
    var values = new[] {
      Tuple.Create("int32", (object)5),
      Tuple.Create("int64", (object)1234567890123456789L),
      Tuple.Create("float", (object)3.14159274f),
      Tuple.Create("double", (object)2.718281828459045),
      Tuple.Create("bool", (object)true),
      Tuple.Create("string5", (object)"hello"),
      Tuple.Create("string200", (object)new string('x', 200)),
    };
    var paths = new[] {
      Tuple.Create("plain", false, false), Tuple.Create("gzip", true, false),
      Tuple.Create("aes", false, true), Tuple.Create("gzip_aes", true, true),
    };
    foreach (var p in paths)
      foreach (var v in values) {
        bool gz = p.Item2, aes = p.Item3;
        object value = v.Item2;
        byte[] file = Encode(value, gz, aes);
        if (!Decode(file, gz, aes).Equals(value)) throw new Exception("round trip " + v.Item1);
        double enc = Time(() => Encode(value, gz, aes));
        double dec = Time(() => Decode(file, gz, aes));
        Console.WriteLine(p.Item1 + " " + v.Item1 + " " + enc.ToString("F1") + " " + dec.ToString("F1"));
      }
    return 0;
  }
}
